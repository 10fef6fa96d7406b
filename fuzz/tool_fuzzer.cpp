// Fuzz target for the whole tool. The input's first byte chooses the disk number of
// the command line (none, or 1 to 6); the rest is the image. The tool runs through its
// real entry point in-process, with its own reader and transfer buffer, in a scratch
// directory; afterwards every file there must be one of the plans' files, exactly as
// long as its plan says, and the exit status must be 0, since every write can succeed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tool/d88cut.h"

namespace {

struct PlannedFile {
    const char* name;
    long size;
};

constexpr PlannedFile kPlannedFiles[] = {
    {"INTDRV", 1024}, {"MUSDRV", 1792}, {"OP1", 4096},   {"OP2", 2048},
    {"CHR1A", 3264},  {"CHR1B", 3328},  {"CHR2A", 3072}, {"CHR2B", 4096},
    {"MUS100", 1536}, {"MUS101", 1536}, {"MUS102", 1536}, {"MUS103", 1536},
    {"MUS104", 1536}, {"MUS105", 1536}, {"MUS106", 1536},
    {"MUS200", 1536}, {"MUS201", 1536}, {"MUS202", 1536}, {"MUS203", 1536},
    {"MUS204", 1536}, {"MUS205", 1536}, {"MUS206", 1536}, {"MUS207", 1536},
    {"MUS300", 1536}, {"MUS301", 1536}, {"MUS302", 1536}, {"MUS303", 1536},
    {"MUS304", 1536}, {"MUS305", 1536}, {"MUS306", 1536}, {"MUS307", 1536},
};

std::string imagePath;
std::string scratchDir;
int scratchFd = -1;  // the scratch directory, entered for each run
int homeFd = -1;     // the fuzzer's own working directory, where it keeps corpus and crashes
std::FILE* report = stderr;  // the fuzzer's standard error, kept when the tool's is silenced

[[noreturn]] void Fail(const char* what, const char* name)
{
    std::fprintf(report, "tool_fuzzer: %s: %s\n", what, name);
    std::abort();
}

long PlannedSize(const char* name)
{
    for (const PlannedFile& file : kPlannedFiles) {
        if (std::strcmp(file.name, name) == 0) {
            return file.size;
        }
    }
    return -1;
}

// Checks each file that the run left and removes it, so that the next run starts in an
// empty directory.
void CheckAndClearOutputs()
{
    DIR* dir = opendir(".");
    if (dir == nullptr) {
        Fail("cannot list", scratchDir.c_str());
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        struct stat info;
        if (lstat(name, &info) != 0 || !S_ISREG(info.st_mode)) {
            Fail("not a regular file", name);
        }
        const long planned = PlannedSize(name);
        if (planned < 0) {
            Fail("a file no plan names", name);
        }
        if (info.st_size != planned) {
            Fail("a file of the wrong size", name);
        }
        if (unlink(name) != 0) {
            Fail("cannot remove", name);
        }
    }
    closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/d88-tool-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot create", pattern.c_str());
    }
    // The image lies beside the scratch directory, so that the directory holds only
    // what the tool wrote.
    scratchDir = pattern + "/out";
    imagePath = pattern + "/image.d88";
    if (mkdir(scratchDir.c_str(), 0700) != 0) {
        Fail("cannot create", scratchDir.c_str());
    }
    scratchFd = open(scratchDir.c_str(), O_RDONLY | O_DIRECTORY);
    homeFd = open(".", O_RDONLY | O_DIRECTORY);
    if (scratchFd < 0 || homeFd < 0) {
        Fail("cannot open", scratchDir.c_str());
    }
    static const std::string top = pattern;
    std::atexit([] {
        if (DIR* dir = opendir(scratchDir.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                unlinkat(dirfd(dir), entry->d_name, 0);
            }
            closedir(dir);
        }
        unlink(imagePath.c_str());
        rmdir(scratchDir.c_str());
        rmdir(top.c_str());
    });

    // The tool's progress lines and messages would flood the fuzzer's log. Standard
    // output goes to /dev/null; for standard error only the stream the tool writes
    // through is replaced (glibc lets the variable be assigned), so that the fuzzer's
    // and the sanitizers' reports, which keep their own handles, still reach the log.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        Fail("cannot silence", "stdout");
    }
    std::FILE* quiet = std::fopen("/dev/null", "w");
    if (quiet == nullptr) {
        Fail("cannot open", "/dev/null");
    }
    stderr = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::FILE* file = std::fopen(imagePath.c_str(), "wb");
    if (file == nullptr || std::fwrite(data + 1, 1, size - 1, file) != size - 1 ||
        std::fclose(file) != 0) {
        Fail("cannot write", imagePath.c_str());
    }

    // Byte 0 mod 7: 0 recognises every disk by its signatures, 1 to 6 force that kind.
    const int kind = data[0] % 7;
    char program[] = "d88cut";
    char diskNo[] = {static_cast<char>('0' + kind), '\0'};
    char* argv[] = {program, imagePath.data(), diskNo, nullptr};
    // The tool writes into the current directory; the fuzzer's own paths are relative
    // to its working directory, so the scratch directory is current only for the run.
    if (fchdir(scratchFd) != 0) {
        Fail("cannot enter", scratchDir.c_str());
    }
    const int status = RunD88Cut(kind == 0 ? 2 : 3, argv);
    std::fflush(stdout);
    if (status != 0) {
        Fail("exit status not 0", imagePath.c_str());
    }
    CheckAndClearOutputs();
    if (fchdir(homeFd) != 0) {
        Fail("cannot go back to", "the working directory");
    }
    return 0;
}
