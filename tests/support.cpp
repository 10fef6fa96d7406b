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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace testing_support {

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "d88cut-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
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

std::map<std::string, Bytes> ListFiles(const std::string& dir)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file()) {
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
    std::string out(bytes.size() * 3 + 1, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t fromLeft = in.size();
    std::size_t toLeft = out.size();
    if (iconv(converter, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
        ADD_FAILURE() << "not Shift_JIS: " << bytes;
    }
    iconv_close(converter);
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
        struct stat info;
        Entry entry;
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
            for (const auto& [name, inner] : ListEntries(path)) {
                names += name + "\n";
            }
            entry.bytes = ToBytes(names);
        }
        entries[item.path().filename().string()] = entry;
    }
    return entries;
}

bool CanRunUnprivileged()
{
    return geteuid() != 0 || getpwnam("nobody") != nullptr;
}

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
    const std::vector<std::string> runner = RunnerWords();
    std::vector<std::string> argv;
    if (runner.empty()) {
        argv.push_back(name);
    } else {
        argv.push_back("env");
        argv.insert(argv.end(), runner.begin(), runner.end());
        argv.push_back(binary);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgramWith(runner.empty() ? binary : "/usr/bin/env", argv, dir, options);
}

RunResult RunProgramWith(const std::string& program, const std::vector<std::string>& argv,
                         const std::string& dir, const RunOptions& options)
{
    const bool dropPrivileges = options.unprivileged && geteuid() == 0;
    const uid_t user = UnprivilegedUser();
    const gid_t group = UnprivilegedGroup();

    RunResult result;
    const std::string outPath = dir + ".stdout";  // beside dir, so that dir holds only what the program left
    const std::string errPath = dir + ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        // The output files are opened and the directory entered first; only then does
        // the process become the unprivileged user, who may lack the right to either.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (dropPrivileges && (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0)) {
            _exit(126);
        }
        if (options.fileSizeLimit >= 0) {
            const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                                  static_cast<rlim_t>(options.fileSizeLimit)};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(126);
            }
        }
        if (options.umask >= 0) {
            umask(static_cast<mode_t>(options.umask));
        }
        std::vector<char*> words;
        for (const std::string& arg : argv) {
            words.push_back(const_cast<char*>(arg.c_str()));
        }
        words.push_back(nullptr);
        execv(program.c_str(), words.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace testing_support
