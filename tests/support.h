// Test support: scratch directories, files as bytes, and running a command the way a
// user does, with its standard output and standard error kept apart.
#ifndef D88CUT_TESTS_SUPPORT_H
#define D88CUT_TESTS_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "imagegen/d88writer.h"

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
std::map<std::string, Bytes> ListFiles(const std::string& dir);

struct RunResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    Bytes out;
    Bytes err;
};

// The value of the environment variable `name`, or `fallback` where it is unset or empty.
std::string EnvOr(const char* name, const std::string& fallback);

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

}  // namespace testing_support

#endif
