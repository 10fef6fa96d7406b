// SPDX-License-Identifier: MIT
// Where a fuzzer keeps the files it writes for each input: in memory (/dev/shm) where it
// may write there, else in TMPDIR or /tmp.
#ifndef D88CUT_FUZZ_SCRATCH_H
#define D88CUT_FUZZ_SCRATCH_H

#include <unistd.h>

#include <cstdlib>
#include <string>

// A template for mkstemp or mkdtemp: the scratch place, "/d88-WHAT-fuzz-" and XXXXXX.
inline std::string ScratchPattern(const char* what)
{
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    return std::string(base != nullptr ? base : "/tmp") + "/d88-" + what + "-fuzz-XXXXXX";
}

// An empty scratch file made from ScratchPattern(what), removed when the process exits;
// its path, empty when none could be made. One per process.
inline std::string ScratchFile(const char* what)
{
    static std::string path = ScratchPattern(what);
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        return std::string();
    }
    close(fd);
    std::atexit([] { unlink(path.c_str()); });
    return path;
}

#endif
