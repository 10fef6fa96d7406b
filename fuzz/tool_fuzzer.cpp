// SPDX-License-Identifier: MIT
// Fuzz target for the whole tool. The input's first byte chooses the disk number of
// the command line (none, or 1 to 6); the rest is the image. The tool runs through its
// real entry point in-process, with its own reader and transfer buffer, in a scratch
// directory; afterwards every file there must be one of the plans' files, exactly as
// long as its plan says, and the exit status must be 0, since every write can succeed.
// Beyond that, the files must be byte for byte what a model of the whole run gives
// (the reader's model, the probes and the plans written out once more): a byte that
// the run did not read from the disk that wrote the file is zero. Standard error must
// hold exactly the messages that the model gives: each recognised disk, and each file
// cut short or cut from records that the image marks with a read error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "fuzz/reader_model.h"
#include "fuzz/scratch.h"
#include "record/record.h"
#include "imagegen/game_files.h"
#include "tool/d88cut.h"
#include "tool/messages.h"

namespace {

using PlannedCut = d88gen::GameFile;
constexpr const auto& kPlannedCuts = d88gen::kGameFiles;

long PlannedSize(const char* name)
{
    for (const PlannedCut& cut : kPlannedCuts) {
        if (std::strcmp(cut.name, name) == 0) {
            return cut.size;
        }
    }
    return -1;
}

void AddMessage(std::string& messages, const Message& message, const char* name)
{
    char text[256];
    std::snprintf(text, sizeof text, message.shiftJis, name);
    messages += text;
}

// The files that the run must leave, by name, and the messages it must write to
// standard error (as Shift_JIS, as a file gets them), worked out with the reader's model.
std::map<std::string, std::vector<std::uint8_t>> ExpectedFiles(const std::uint8_t* image,
                                                               std::size_t size, int forcedKind,
                                                               std::string& messages)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    model::Model reader(image, size);
    reader.Open();
    for (std::int32_t i = 0; i < reader.DiskCount(); ++i) {
        reader.SelectDisk(i);
        reader.SetSectorRange(1, 16);

        // The probes, in their order of priority; a probe that delivers fewer bytes than
        // its signature reaches does not match.
        int kind = 0;
        std::uint8_t sector[256];
        auto probe = [&](std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r, int at,
                         const char* signature, int length) {
            std::memset(sector, 0, sizeof sector);
            const std::int32_t got = reader.ReadSector(track, c, h, r, 1, sector, 256);
            return got >= at + length && std::memcmp(sector + at, signature, length) == 0;
        };
        const bool opening = probe(0, 0, 0, 1, 140, "S E T [ V 2 ] M O D E", 21);
        if (forcedKind == 1 || (forcedKind == 0 && opening)) {
            kind = 1;
        } else {
            const bool character = probe(19, 9, 1, 1, 1, "\xD1\x3C\xD1", 3);
            if (forcedKind == 2 || forcedKind == 3) {
                kind = forcedKind;
            } else if (forcedKind == 0 && character) {
                kind = sector[0] == 0 ? 2 : sector[0] == 1 ? 3 : -1;
            }
            if (kind == 0) {
                const bool map = probe(1, 0, 1, 3, 17, "MIRTANOVEXAL", 12);
                if (forcedKind >= 4) {
                    kind = forcedKind;
                } else if (forcedKind == 0 && map && sector[16] >= 1 && sector[16] <= 3) {
                    kind = 3 + sector[16];
                }
            }
        }

        if (kind > 0) {
            messages += kRecognitionMessages[kind].shiftJis;
        }
        for (const PlannedCut& cut : kPlannedCuts) {
            if (cut.kind != kind) {
                continue;
            }
            std::vector<std::uint8_t> run(static_cast<std::size_t>(cut.offset + cut.size), 0);
            const std::int32_t got = reader.ReadSectors(cut.track, cut.c, cut.h, cut.r, 1,
                                                        run.data(), cut.offset + cut.size);
            if (got > 0) {
                files[cut.name].assign(run.begin() + cut.offset, run.end());
                if (got < cut.offset + cut.size) {
                    AddMessage(messages, kUnreadableSectorsMessage, cut.name);
                }
                if (reader.report.errorRecords > 0) {
                    AddMessage(messages, kErrorMarkedSectorsMessage, cut.name);
                }
            }
        }
        if (forcedKind != 0) {
            break;
        }
    }
    return files;
}

std::vector<std::uint8_t> ReadFile(const char* name, long size)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        bytes.clear();
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    return bytes;
}

std::string imagePath;
std::string scratchDir;
std::FILE* messagesFile = nullptr;  // the tool's standard error, read back after each run
int scratchFd = -1;                 // the scratch directory, entered for each run
int homeFd = -1;  // the fuzzer's own working directory, where it keeps corpus and crashes
std::FILE* report = stderr;  // the fuzzer's standard error, kept when the tool's is silenced

[[noreturn]] void Fail(const char* what, const char* name)
{
    std::fprintf(report, "tool_fuzzer: %s: %s\n", what, name);
    std::abort();
}

// Checks each file that the run left against what it must hold, and removes it, so
// that the next run starts in an empty directory.
void CheckAndClearOutputs(std::map<std::string, std::vector<std::uint8_t>> expected)
{
    DIR* dir = opendir(".");
    if (dir == nullptr) {
        Fail("cannot list", scratchDir.c_str());
    }
    bool recorded = false;
    const bool anyWritten = !expected.empty();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        // The folder's record of the run: an entry for each file written, its bytes
        // what the file holds.
        if (std::strcmp(name, d88record::kRecordName) == 0) {
            std::ifstream file(name, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                                  std::istreambuf_iterator<char>());
            static d88record::Record record;
            d88record::ParseRecord(bytes.data(), bytes.size(), record);
            if (record.state != d88record::RecordState::Valid ||
                record.count != static_cast<int>(expected.size())) {
                Fail("a record that is not the run's", name);
            }
            for (int e = 0; e < record.count; ++e) {
                const auto wanted = expected.find(record.entries[e].name);
                if (wanted == expected.end() ||
                    !std::equal(wanted->second.begin(), wanted->second.end(),
                                record.entries[e].bytes) ||
                    static_cast<std::size_t>(record.entries[e].size) != wanted->second.size()) {
                    Fail("a record's entry that is not the file written", record.entries[e].name);
                }
            }
            recorded = true;
            if (unlink(name) != 0) {
                Fail("cannot remove", name);
            }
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
        const auto wanted = expected.find(name);
        if (wanted == expected.end()) {
            Fail("a file that the run must not write", name);
        }
        if (ReadFile(name, planned) != wanted->second) {
            Fail("a file whose bytes are not what the run read", name);
        }
        expected.erase(wanted);
        if (unlink(name) != 0) {
            Fail("cannot remove", name);
        }
    }
    closedir(dir);
    if (!expected.empty()) {
        Fail("a file that the run did not write", expected.begin()->first.c_str());
    }
    if (recorded != anyWritten) {
        Fail(anyWritten ? "no record of the files written" : "a record of no file",
             d88record::kRecordName);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = ScratchPattern("tool");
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
    // through is replaced (glibc lets the variable be assigned), by a file that each
    // run's messages are read back from, so that the fuzzer's and the sanitizers'
    // reports, which keep their own handles, still reach the log.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        Fail("cannot silence", "stdout");
    }
    const std::string messagesPath = pattern + "/messages";
    messagesFile = std::fopen(messagesPath.c_str(), "w+b");
    if (messagesFile == nullptr) {
        Fail("cannot open", messagesPath.c_str());
    }
    unlink(messagesPath.c_str());  // the stream keeps it as long as the fuzzer runs
    stderr = messagesFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // Bytes that begin as an archive or another disk-image format does take the way of
    // archives, which the archive fuzzer covers; the model here is that of D88 images.
    const std::size_t leading = size - 1 < 688 ? size - 1 : 688;
    if (d88archive::TellKind(data + 1, static_cast<std::int32_t>(leading), size - 1) !=
        d88archive::Kind::kNone) {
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
    std::rewind(messagesFile);
    if (ftruncate(fileno(messagesFile), 0) != 0) {
        Fail("cannot empty", "the messages file");
    }
    const int status = RunD88Cut(kind == 0 ? 2 : 3, argv);
    std::fflush(stdout);
    if (status != 0) {
        Fail("exit status not 0", imagePath.c_str());
    }
    std::string expectedMessages;
    CheckAndClearOutputs(ExpectedFiles(data + 1, size - 1, kind, expectedMessages));
    std::fflush(messagesFile);
    std::string messages(static_cast<std::size_t>(std::ftell(messagesFile)), '\0');
    std::rewind(messagesFile);
    if (std::fread(&messages[0], 1, messages.size(), messagesFile) != messages.size() ||
        messages != expectedMessages) {
        Fail("standard error is not what the model gives", imagePath.c_str());
    }
    if (fchdir(homeFd) != 0) {
        Fail("cannot go back to", "the working directory");
    }
    return 0;
}
