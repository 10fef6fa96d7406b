#include "tool/d88cut.h"

#include <cstdio>

#include "game/disk_kind.h"
#include "tool/extraction.h"
#include "tool/messages.h"
#include "tool/tool_state.h"

D88Image toolImage;
std::uint8_t transferBuffer[kTransferBufferSize];
int failedWrites = 0;

namespace {

int Usage(char** argv, int argc)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kDefaultProgramName;
    std::fprintf(stderr, kUsageMessage, program);
    return 1;
}

}  // namespace

int RunD88Cut(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        return Usage(argv, argc);
    }
    // Only the first character of DiskNo. counts: "45" and "4x" both force kind 4.
    int forcedKind = 0;
    if (argc == 3) {
        forcedKind = argv[2][0] - '0';
        if (forcedKind < kFirstDiskKind || forcedKind > kLastDiskKind) {
            return Usage(argv, argc);
        }
    }

    if (!toolImage.Open(argv[1])) {
        WriteMessage(kOpenFailedMessage);
        return 1;
    }
    failedWrites = 0;
    const int diskCount = toolImage.GetDiskCount();
    for (int i = 0; i < diskCount; ++i) {
        toolImage.SelectDisk(i);
        toolImage.SetSectorRange(1, 16);
        RecognizeDisk(forcedKind);
        if (forcedKind != 0) {
            break;  // a forced kind names the first disk only
        }
    }
    return failedWrites > 0 ? 1 : 0;
}
