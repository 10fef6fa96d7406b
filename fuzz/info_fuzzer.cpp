// SPDX-License-Identifier: MIT
// Fuzz target for d88info's report. The input's first two bytes choose the disk and
// the track of the track listing; the rest is the image. Both forms of the report run
// through d88info's real entry point in-process: the whole image, then the listing of
// the chosen track, each once as text and once as JSON. Standard output and standard error are discarded; the report must
// never crash, hang or read out of bounds (the sanitizers watch), and both forms end
// with status 0 or 1 (1 for a file that is no D88 image, or the listing of a disk or
// track that is not there), the JSON form with the text form's status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "d88/d88image.h"
#include "fuzz/scratch.h"
#include "info/d88info.h"

namespace {

std::string imagePath;
std::FILE* report = stderr;  // the fuzzer's standard error, kept when d88info's is silenced

[[noreturn]] void Fail(const char* what, const char* detail)
{
    std::fprintf(report, "info_fuzzer: %s: %s\n", what, detail);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = ScratchPattern("info");
    if (mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot create", pattern.c_str());
    }
    imagePath = pattern + "/image.d88";
    static const std::string top = pattern;
    std::atexit([] {
        unlink(imagePath.c_str());
        rmdir(top.c_str());
    });

    // The report would flood the fuzzer's log. Standard output goes to /dev/null; for
    // standard error only the stream that d88info writes through is replaced (glibc
    // lets the variable be assigned), so that the fuzzer's and the sanitizers' reports,
    // which keep their own handles, still reach the log.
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
    if (size < 2) {
        return 0;
    }
    std::FILE* file = std::fopen(imagePath.c_str(), "wb");
    if (file == nullptr || std::fwrite(data + 2, 1, size - 2, file) != size - 2 ||
        std::fclose(file) != 0) {
        Fail("cannot write", imagePath.c_str());
    }

    char program[] = "d88info";
    char json[] = "--json";
    char* whole[] = {program, imagePath.data(), nullptr};
    const int report = RunD88Info(2, whole);
    if (report != 0 && report != 1) {
        Fail("whole-image report: exit status neither 0 nor 1", imagePath.c_str());
    }
    char* wholeJson[] = {program, json, imagePath.data(), nullptr};
    if (RunD88Info(3, wholeJson) != report) {
        Fail("whole-image JSON: exit status not the text's", imagePath.c_str());
    }

    // Byte 0: disks -1 to 64, one past the most an image holds at either end; byte 1:
    // tracks -1 to 165 (every value past 166 wraps), one past the table at either end.
    char disk[8];
    char track[8];
    std::snprintf(disk, sizeof disk, "%d", data[0] % 66 - 1);
    std::snprintf(track, sizeof track, "%d", data[1] % 167 - 1);
    char* listing[] = {program, imagePath.data(), disk, track, nullptr};
    const int status = RunD88Info(4, listing);
    if (status != 0 && status != 1) {
        Fail("track listing: exit status neither 0 nor 1", imagePath.c_str());
    }
    char* listingJson[] = {program, json, imagePath.data(), disk, track, nullptr};
    if (RunD88Info(5, listingJson) != status) {
        Fail("track listing JSON: exit status not the text's", imagePath.c_str());
    }

    // The whole report again with one read failing (of the image, an archive or an
    // entry's temporary file, chosen by the input among the reads the report makes):
    // a failed read never ends with status 0.
    d88::PlanReadFault(0);
    RunD88Info(2, whole);
    const std::uint64_t reads = d88::ReadsCounted();
    if (reads > 0) {
        d88::PlanReadFault(1 + (static_cast<std::uint64_t>(data[0]) << 8 | data[1]) % reads);
        const int failed = RunD88Info(2, whole);
        if (d88::ReadFaultFired() && failed != 1) {
            Fail("a failed read ended with status 0", imagePath.c_str());
        }
        d88::PlanReadFault(0);
    }
    std::fflush(stdout);
    return 0;
}
