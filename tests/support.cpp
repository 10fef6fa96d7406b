// SPDX-License-Identifier: MIT
#include "tests/support.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace testing_support {

// Gives the tests scratch directories, files and directories read back as bytes, and runs of a
// program in a forked child. A run goes through Start, which forks, prepares the child and
// executes the program, and then WaitFor, which gathers the output, reaps the child and fills a
// RunResult; StartToolWith stops after the first half so that a test can act in between. Both
// halves derive the output files' names from the working directory, so a directory serves one run
// at a time. The environment decides whether a runner stands before the tool and which line ends
// text has.
ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "d88cut-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so `pattern` is the directory's path
    // afterwards. Going on after a failure would leave path_ empty, and operator/ would then name
    // files in the root directory.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // The overload with an error code reports a failed removal instead of throwing, and an
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // A file that cannot be opened reads as empty, the same as a file of no bytes. WaitFor
        // relies on this for output files that a run never created.
        return bytes;
    }
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return bytes;
}

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string KeptFrom(const std::string& name)
{
    // For "CHR2B.kept-3", `at` is 5 and the digits start at 5 + 6 = 11, so "CHR2B" is returned.
    // Nothing before the marker, nothing after it, or anything but digits after it gives the empty
    // string. The last marker counts, so a kept copy of a kept copy loses one suffix.
    const std::size_t at = name.rfind(".kept-");
    if (at == std::string::npos || at == 0 || at + 6 == name.size() ||
        name.find_first_not_of("0123456789", at + 6) != std::string::npos) {
        return "";
    }
    return name.substr(0, at);
}

std::map<std::string, Bytes> ListFiles(const std::string& dir)
{
    std::map<std::string, Bytes> files;
    // is_regular_file follows symbolic links, so a link to a regular file is listed with its
    // target's bytes; ListEntries tells the two apart.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The folder's record is the programs' own: its tests read it by name.
        if (entry.is_regular_file() && entry.path().filename() != kRecordName) {
            files[entry.path().filename().string()] = ReadBytes(entry.path().string());
        }
    }
    return files;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir)
{
    return RunProgramWith(program, args, dir, RunOptions());
}

std::string FromShiftJis(const std::string& bytes)
{
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no CP932 converter";
        return "";
    }
    std::string in = bytes;
    // No CP932 byte needs more than three bytes of UTF-8: a half-width katakana grows from one
    // byte to three, a two-byte character to three at most. The extra byte keeps the buffer from
    // being empty for empty input.
    std::string out(bytes.size() * 3 + 1, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t fromLeft = in.size();
    std::size_t toLeft = out.size();
    if (iconv(converter, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
        ADD_FAILURE() << "not Shift_JIS: " << bytes;
    }
    iconv_close(converter);
    // iconv lowers toLeft by what it wrote, so this trims the unused zeros. After a conversion
    // error it keeps the part converted before the bad byte.
    out.resize(out.size() - toLeft);
    return out;
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::vector<std::string> RunnerWords()
{
    std::vector<std::string> words;
    std::istringstream runner(EnvOr("D88CUT_RUNNER", ""));
    // Splitting is at white space alone, with no quoting: a runner path that contains a space
    // would become two words.
    for (std::string word; runner >> word;) {
        words.push_back(word);
    }
    return words;
}

RunResult RunTool(const std::string& binary, const std::string& name,
                  const std::vector<std::string>& args, const std::string& dir)
{
    return RunToolWith(binary, name, args, dir, RunOptions());
}

std::map<std::string, Entry> ListEntries(const std::string& dir)
{
    std::map<std::string, Entry> entries;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        const std::string path = item.path().string();
        if (item.path().filename() == kRecordName) {
            continue;
        }
        struct stat info;
        Entry entry;
        // lstat looks at the link itself, so a dangling link is still listed. A name that is gone
        // by now is left out.
        if (lstat(path.c_str(), &info) != 0) {
            continue;
        }
        entry.mode = info.st_mode & 07777;
        if (S_ISREG(info.st_mode)) {
            entry.kind = Entry::kFile;
            entry.bytes = ReadBytes(path);
        } else if (S_ISLNK(info.st_mode)) {
            entry.kind = Entry::kLink;
            entry.mode = 0;  // the permissions of a link mean nothing
            entry.bytes = ToBytes(std::filesystem::read_symlink(item.path()).string());
        } else if (S_ISDIR(info.st_mode)) {
            entry.kind = Entry::kDirectory;
            std::string names;
            // Only the names of the inner directory are kept, in the map's sorted order, so that
            // two listings compare equal whatever order the file system gives. A change to an
            // inner file's bytes or mode does not show in the outer entry.
            for (const auto& [name, inner] : ListEntries(path)) {
                names += name + "\n";
            }
            entry.bytes = ToBytes(names);
        }
        entries[item.path().filename().string()] = entry;
    }
    return entries;
}

namespace {

// Whether the permission bits of `info` let the user `user` of group `group` do what
// `bit` asks (1 search or execute, 4 read); ACLs aside.
bool Permits(const struct stat& info, uid_t user, gid_t group, unsigned bit)
{
    // The first class that matches decides alone, as in the kernel: an owner without the bit is
    // refused even where others have it. With mode 0705 and bit 1, the group's members are tested
    // against 010 and refused, while strangers pass.
    if (info.st_uid == user) {
        return (info.st_mode & (bit << 6)) != 0;
    }
    if (info.st_gid == group) {
        return (info.st_mode & (bit << 3)) != 0;
    }
    return (info.st_mode & bit) != 0;
}

// True when the unprivileged user can search every directory on the way to `path` and
// execute what stands there.
bool ReachableUnprivileged(const std::string& path)
{
    const uid_t user = UnprivilegedUser();
    const gid_t group = UnprivilegedGroup();
    const std::filesystem::path full = std::filesystem::absolute(path);
    std::filesystem::path walked;
    // For "/tmp/x/tool" this tests "/", "/tmp", "/tmp/x" and the tool itself. The same bit means
    // search on a directory and execute on a file, so the last part may be either.
    for (const auto& part : full) {
        walked /= part;
        struct stat info;
        if (stat(walked.c_str(), &info) != 0 || !Permits(info, user, group, 1)) {
            return false;
        }
    }
    return true;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

// A directory of mode 0755 under /tmp for copies of the programs, removed at the end
// of its scope; empty when none can be made.
class ProgramCopies {
public:
    ProgramCopies()
    {
        std::string pattern = "/tmp/d88cut-programs-XXXXXX";
        // mkdtemp makes the directory with mode 0700, which would shut out the very user the
        // copies are for.
        if (mkdtemp(pattern.data()) != nullptr && chmod(pattern.c_str(), 0755) == 0) {
            path_ = pattern;
        }
    }
    ~ProgramCopies()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    // Two objects holding one path would each remove the directory, the first while the second
    // still hands out copies in it.
    ProgramCopies(const ProgramCopies&) = delete;
    ProgramCopies& operator=(const ProgramCopies&) = delete;

    // `path` itself where the unprivileged user reaches it, or a copy of it that they
    // reach; `path` again where no copy can be made (the run then fails as it would).
    std::string Reachable(const std::string& path)
    {
        if (path_.empty() || ReachableUnprivileged(path)) {
            return path;
        }
        // The counter keeps programs of the same base name apart, as "0-tool" and "1-tool".
        const std::string copy = path_ + "/" + std::to_string(count_++) + "-" +
                                 std::filesystem::path(path).filename().string();
        std::error_code failed;
        std::filesystem::copy_file(path, copy, failed);
        // copy_file carries the source's permissions over, and these may deny other users.
        if (failed || chmod(copy.c_str(), 0755) != 0) {
            return path;
        }
        return copy;
    }

private:
    std::string path_;
    int count_ = 0;
};

std::string StandardOutputPath(const std::string& dir)
{
    return dir + ".stdout";
}
std::string StandardErrorPath(const std::string& dir)
{
    return dir + ".stderr";
}

// Forks and runs `program` in `dir`: the child opens its output files and enters the
// directory first, and only then becomes the unprivileged user, who may lack the right
// to either.
Started Start(const std::string& program, const std::vector<std::string>& argv,
              const std::string& dir, const RunOptions& options)
{
    // Without root there is no other user to become, and the option changes nothing.
    const bool dropPrivileges = options.unprivileged && geteuid() == 0;
    const uid_t user = UnprivilegedUser();
    const gid_t group = UnprivilegedGroup();
    Started started;
    started.dir =
        dir;  // the output files lie beside dir, so that dir holds only what the program left
    int pipeEnds[2] = {-1, -1};
    if (options.output == Output::kSharedPipe && pipe(pipeEnds) != 0) {
        // Both pid and pipe are still -1 here, and WaitFor turns that into a result with status
        // -1.
        return started;
    }
    const pid_t pid = fork();
    // The child must leave through execv or _exit: returning would run the rest of the tests
    // twice, and exit would flush stdio buffers inherited from the parent. Status 127 means that
    // the setup or the execution failed, 126 that the user or the limits could not be set.
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int out = -1;
        int err = -1;
        switch (options.output) {
            case Output::kSeparate:
                out = open(StandardOutputPath(dir).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                err = open(StandardErrorPath(dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                           0644);
                break;
            case Output::kSharedFile:
                out = open(StandardOutputPath(dir).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                // One open file for both streams means one shared offset, so their writes follow
                // each other; opening the file twice would let them overwrite one another.
                err = out;
                break;
            case Output::kSharedPipe:
                close(pipeEnds[0]);
                out = err = pipeEnds[1];
                break;
            case Output::kFull:
            case Output::kClosed:
                out = open("/dev/full", O_WRONLY | O_CLOEXEC);
                err = open(StandardErrorPath(dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                           0644);
                break;
        }
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        // The copies made by dup2 do not inherit O_CLOEXEC, so the files opened above reach the
        // program as 0, 1 and 2 and under no other number.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (options.output == Output::kSharedPipe) {
            close(pipeEnds[1]);
        }
        if (options.output == Output::kClosed) {
            close(1);  // the lowest free descriptor: the program's first open takes it
        }
        // The order matters: after setuid the process no longer has the right to change its
        // groups. setgroups drops root's supplementary groups, which would otherwise still open
        // files to the program.
        if (dropPrivileges &&
            (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0)) {
            _exit(126);
        }
        if (options.fileSizeLimit >= 0) {
            // Soft and hard limit are equal, so an unprivileged program cannot raise it again. The
            // limit also covers standard output and standard error where they go to regular files,
            // and 0 is a real limit.
            const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                                  static_cast<rlim_t>(options.fileSizeLimit)};
            const rlimit noCore = {0, 0};
            if (!options.sizeSignalAtDefault) {
                // With the signal ignored, a write past the limit fails with EFBIG instead of
                // ending the program. An ignored signal stays ignored across execv.
                signal(SIGXFSZ, SIG_IGN);
            }
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0) {
                _exit(126);
            }
        }
        for (int ignored : options.ignoredSignals) {
            signal(ignored, SIG_IGN);
        }
        if (options.umask >= 0) {
            // Set after the output files were opened, so it shapes only what the program creates.
            umask(static_cast<mode_t>(options.umask));
        }
        std::vector<char*> words;
        for (const std::string& arg : argv) {
            words.push_back(const_cast<char*>(arg.c_str()));
        }
        words.push_back(nullptr);
        // execv searches no PATH, and the child has already changed directory: a relative program
        // path is looked up from `dir`.
        execv(program.c_str(), words.data());
        _exit(127);
    }
    if (options.output == Output::kSharedPipe) {
        // While the parent holds a write end, the read loop in WaitFor would never see the end of
        // the pipe.
        close(pipeEnds[1]);
        started.pipe = pipeEnds[0];
    }
    started.pid = pid;
    return started;
}

// The tool under the runner, where one is set: the program and its argument vector.
std::pair<std::string, std::vector<std::string>> ToolCommand(const std::string& binary,
                                                             const std::string& name,
                                                             const std::vector<std::string>& args)
{
    const std::vector<std::string> runner = RunnerWords();
    std::vector<std::string> argv;
    if (runner.empty()) {
        argv.push_back(name);
    } else {
        // With the runner "wine", the command becomes env wine BINARY ARGS, and env finds wine on
        // the PATH. `name` has no place then, since the runner starts the tool by its path.
        argv.push_back("env");
        argv.insert(argv.end(), runner.begin(), runner.end());
        argv.push_back(binary);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return {runner.empty() ? binary : "/usr/bin/env", argv};
}

}  // namespace

std::string WhyNotUnprivileged()
{
    if (geteuid() != 0) {
        return "";
    }
    if (getpwnam("nobody") == nullptr) {
        return "the test runs as root, and there is no user nobody to run as";
    }
    if (!ReachableUnprivileged("/tmp")) {
        return "the user nobody cannot reach /tmp, where the programs would be copied";
    }
    return "";
}

// Without a user nobody this falls back to the current user, root included, so a test asks
// WhyNotUnprivileged before it counts on an unprivileged run.
unsigned UnprivilegedUser()
{
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    return nobody != nullptr ? nobody->pw_uid : geteuid();
}

unsigned UnprivilegedGroup()
{
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    return nobody != nullptr ? nobody->pw_gid : getegid();
}

RunResult RunToolWith(const std::string& binary, const std::string& name,
                      const std::vector<std::string>& args, const std::string& dir,
                      const RunOptions& options)
{
    const auto command = ToolCommand(binary, name, args);
    return RunProgramWith(command.first, command.second, dir, options);
}

RunResult RunProgramWith(const std::string& program, const std::vector<std::string>& argv,
                         const std::string& dir, const RunOptions& options)
{
    if (!(options.unprivileged && geteuid() == 0)) {
        return WaitFor(Start(program, argv, dir, options));
    }
    // Must live until WaitFor has returned, because its destructor deletes the files that the
    // program is running from.
    ProgramCopies copies;
    std::vector<std::string> words = argv;
    for (std::string& word : words) {
        // Under a runner the tool is one of the arguments and not the program, so the arguments
        // need copies too. Words without a slash, such as argument 0 given as a bare name, and
        // files without an execute bit, such as images, stay as they are.
        if (word.find('/') != std::string::npos && IsExecutableFile(word)) {
            word = copies.Reachable(word);
        }
    }
    return WaitFor(Start(copies.Reachable(program), words, dir, options));
}

Started StartToolWith(const std::string& binary, const std::string& name,
                      const std::vector<std::string>& args, const std::string& dir,
                      const RunOptions& options)
{
    RunOptions privileged = options;
    // Start returns while the program still runs, and nothing here would keep copies of the
    // programs alive until it ends.
    privileged.unprivileged = false;
    const auto command = ToolCommand(binary, name, args);
    return Start(command.first, command.second, dir, privileged);
}

// To be called once for each Started: it closes the pipe, reaps the process and deletes the output
// files.
RunResult WaitFor(const Started& started)
{
    RunResult result;
    if (started.pipe >= 0) {
        std::uint8_t chunk[65536];
        ssize_t got;
        // The pipe is drained before waitpid, since a program that fills it would block and never
        // exit. An interrupted read returns -1, and the max makes that an insertion of nothing.
        while ((got = read(started.pipe, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
            result.out.insert(result.out.end(), chunk, chunk + std::max<ssize_t>(got, 0));
        }
        close(started.pipe);
    }
    int status = 0;
    // The check on pid matters: waitpid with -1 would wait for any child of the test.
    if (started.pid > 0 && waitpid(started.pid, &status, 0) == started.pid) {
        if (WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
    }
    const std::string outPath = StandardOutputPath(started.dir);
    const std::string errPath = StandardErrorPath(started.dir);
    if (started.pipe < 0) {
        result.out = ReadBytes(outPath);
    }
    // Where both streams were shared there is no such file, and err stays empty.
    result.err = ReadBytes(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

bool RunsUnderWine()
{
    for (const std::string& word : RunnerWords()) {
        // A part of a word is enough, so "wine64" or a full path to wine counts as well.
        if (word.find("wine") != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool TextLinesEndInCrLf()
{
    return EnvOr("D88CUT_TEXT_CRLF", "") == "1";
}

Bytes PlatformText(const std::string& text)
{
    Bytes bytes;
    for (char ch : text) {
        // "a\nb" becomes 61 0D 0A 62 on such a platform. A CR already in the text is kept, so
        // "\r\n" comes out as CR CR LF.
        if (ch == '\n' && TextLinesEndInCrLf()) {
            bytes.push_back('\r');
        }
        bytes.push_back(static_cast<std::uint8_t>(ch));
    }
    return bytes;
}

bool StraceRuns()
{
    return RunProgram("/usr/bin/env", {"env", "strace", "-o", "/dev/null", "true"}, "/").status ==
           0;
}

std::vector<std::string> StraceReadsOf(const std::string& path, std::size_t when,
                                       const std::string& log)
{
    // A sanitizer build's leak check cannot run under a tracer: it is left out there.
    std::vector<std::string> words = {"strace",
                                      "-f",
                                      "-qq",
                                      "-s",
                                      "0",
                                      "-P",
                                      path,
                                      "-o",
                                      log,
                                      "-E",
                                      "ASAN_OPTIONS=detect_leaks=0"};
    if (when == 0) {
        words.insert(words.end(), {"-e", "trace=read,lseek"});
    } else {
        // With `when` 3 the third read alone fails, and the reads after it go through again. The
        // caller appends the command to run behind these words.
        words.insert(words.end(), {"-e", "trace=read", "-e",
                                   "inject=read:error=EIO:when=" + std::to_string(when)});
    }
    return words;
}

}  // namespace testing_support
