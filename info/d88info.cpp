// SPDX-License-Identifier: MIT
#include "info/d88info.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "d88/d88image.h"
#include "d88cut_version.h"
#include "info/account.h"
#include "info/json_report.h"
#include "info/output.h"
#include "info/text_report.h"

namespace {

constexpr char kUsage[] =
    "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n"
    "  (DISK: a disk's index in the report, counted from 0; TRACK: 0 to 163)\n";

constexpr char kHelp[] =
    "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n"
    "\n"
    "Shows what a D88 floppy image holds and what d88cut makes of it: for each\n"
    "disk its header offset, name, media type, size, the tracks and sectors it\n"
    "stores, its error-marked and deleted-data records, the probes that d88cut\n"
    "reads to recognise it and whether d88cut extracts it; for a disk that d88cut\n"
    "extracts, each file of its plan with the sectors it is cut from and what\n"
    "d88cut will find there. With a disk and a track, it lists that track's sector\n"
    "records instead: the ID, data size, density, deleted mark and status of each.\n"
    "It changes no file.\n"
    "\n"
    "  d88info IMAGE              every disk of the image\n"
    "  d88info IMAGE DISK TRACK   the records of track TRACK (0-163) of disk DISK,\n"
    "                             the disk's index in the report, counted from 0\n"
    "  d88info --json IMAGE [DISK TRACK]\n"
    "                             the same account as one JSON document\n"
    "  d88info --help, -h         this help\n"
    "  d88info --version          the version\n"
    "\n"
    "-- ends the options, so that an image may be named -name (./-name works too).\n"
    "The report is UTF-8 text on standard output. A disk header that no D88 writer\n"
    "makes is marked implausible, a disk that the file holds only in part truncated.\n"
    "A file shorter than a disk header, or whose first disk is implausible with\n"
    "nothing for d88cut on any disk and no track table or first record as a D88\n"
    "writer lays them out, is not a D88 image: that is said on standard error\n"
    "instead of the report (with --json, an error document on standard output).\n"
    "An image whose headers are implausible otherwise is a damaged D88 image,\n"
    "reported in full.\n"
    "\n"
    "Exit status: 0 when the report was written in full; 1 after a usage error,\n"
    "when the image cannot be opened, is not a D88 image or has no such disk or\n"
    "track, when a read of the image fails, or when the report cannot be written.\n"
    "\n"
    "See the manual page d88info(1) for every line of the report and every key of\n"
    "the JSON document.\n";

constexpr char kVersion[] = "d88info " D88CUT_VERSION "\n";

// A decimal number of at most 9 digits and nothing else; -1 for any other text.
std::int32_t ParseNumber(const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 9) {
        return -1;
    }
    std::int32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool json = false;  // --json: the account as a JSON document instead of the text

// A failure that leaves no account: its message on standard error, and with --json
// the error document on standard output, WORD and the same message; `error` is the
// errno value behind it, or -1 when none belongs to the failure.
#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
int Fail(const char* path, const char* word, int error, const char* format, ...)
{
    char message[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    PrintUtf8(stderr, "d88info: %s\n", message);
    if (json) {
        JsonError(path, word, message, error);
    }
    return 1;
}

int ReportImage(D88Image& image, const char* path)
{
    const ImageAccount& account = BuildAccount(image);
    if (account.verdict == ImageVerdict::NotD88) {
        return Fail(path, "not_d88", -1, "%s: not a D88 image (%s)", path, account.notD88Reasons);
    }
    if (json) {
        JsonImage(path, account);
    } else {
        PrintImage(path, account);
    }
    return 0;
}

int ReportTrack(D88Image& image, const char* path, const char* diskText, const char* trackText)
{
    const std::int32_t disk = ParseNumber(diskText);
    const std::int32_t count = image.GetDiskCount();
    if (disk < 0 || disk >= count) {
        if (count == 0) {
            return Fail(path, "no_such_disk", -1,
                        "%s: %s is not a disk number (the image holds none)", path, diskText);
        }
        return Fail(path, "no_such_disk", -1, "%s: %s is not a disk number (0 to %d)", path,
                    diskText, count - 1);
    }
    image.SelectDisk(disk);
    NoteRead(image);
    const std::int32_t track = ParseNumber(trackText);
    const TrackAccount* listed = track >= 0 ? &BuildTrackAccount(image, disk, track) : nullptr;
    if (listed == nullptr || listed->count == 0) {
        return Fail(path, AnyReadFailed() ? "read_error" : "no_such_track", -1,
                    "disk %d has no track %s", disk, trackText);
    }
    if (json) {
        JsonTrack(path, *listed);
    } else {
        PrintTrack(*listed);
    }
    return 0;
}

// The report's forms, each returning its exit status before the checks of the reads
// and of standard output. `path` is set to the image named, when one is.
int Report(int argc, char** argv, const char*& path)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        OutText(kHelp);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        OutText(kVersion);
        return 0;
    }
    // Options come first: --json, then -- that ends them, so that an image may be
    // named -name.
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--json") == 0) {
        json = true;
        ++first;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) {
        ++first;
    }
    const int operands = argc - first;
    if (operands != 1 && operands != 3) {
        WriteUtf8(stderr, kUsage);
        return 1;
    }
    path = argv[first];
    D88Image image;
    errno = 0;
    if (!image.Open(path)) {
        // The system's reason, where the open left one, as d88cut gives it.
        const int error = errno;
        if (error != 0) {
            return Fail(path, "cannot_open", error, "cannot open %s: %s", path,
                        std::strerror(error));
        }
        return Fail(path, "cannot_open", 0, "cannot open %s", path);
    }
    NoteRead(image);
    if (operands == 3) {
        return ReportTrack(image, path, argv[first + 1], argv[first + 2]);
    }
    return ReportImage(image, path);
}

}  // namespace

int RunD88Info(int argc, char** argv)
{
    ResetOutput();
    ResetReads();
    json = false;
    const char* path = nullptr;
    int status = Report(argc, argv, path);
    if (AnyReadFailed()) {
        PrintUtf8(stderr, "d88info: %s: read error, the image could not be read in full\n", path);
        status = 1;
    }
    const int outputError = FinishOutput();
    if (outputError != 0) {
        PrintUtf8(stderr, "d88info: cannot write the report: %s\n", std::strerror(outputError));
        status = 1;
    }
    return status;
}
