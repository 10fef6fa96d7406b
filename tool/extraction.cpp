#include "tool/extraction.h"

#include <cstdio>
#include <cstring>

#include "game/plans.h"
#include "game/recognition.h"
#include "tool/messages.h"
#include "tool/tool_state.h"

namespace {

// Writes `size` bytes to a new file `name`; on any failure the file is not left behind.
bool WriteOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size)
{
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) {
        return false;
    }
    // One block goes out in one write: a stream buffer would only cost an allocation,
    // a status query of the file and a copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const std::size_t wanted = static_cast<std::size_t>(size);
    const bool written = std::fwrite(bytes, 1, wanted, file) == wanted;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(name);
        return false;
    }
    return true;
}

}  // namespace

bool CutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
             std::int32_t r, std::int32_t n, std::int32_t offset, std::int32_t size)
{
    const std::int32_t runLength = offset + size;
    // Every byte of the file that this disk's run did not deliver is zero, never a
    // leftover of an earlier read.
    std::memset(transferBuffer, 0, static_cast<std::size_t>(runLength));
    const std::int32_t got = toolImage.ReadSectors(track, c, h, r, n, transferBuffer, runLength);
    if (got == 0) {
        return false;
    }
    std::printf(kProgressLine, name);
    if (!WriteOutputFile(name, transferBuffer + offset, size)) {
        WriteMessage(kWriteFailedMessage, name);
        ++failedWrites;
        return false;
    }
    if (got < runLength) {
        WriteMessage(kUnreadableSectorsMessage, name);
    }
    return true;
}

void RunExtractionPlan(DiskKind kind)
{
    PlannedFile files[kMaxPlanFiles];
    const std::int32_t count = ListPlan(kind, files);
    for (std::int32_t i = 0; i < count; ++i) {
        const PlannedFile& file = files[i];
        CutFile(file.name, file.track, file.c, file.h, file.r, file.n, file.offset, file.size);
    }
}

void RecognizeDisk(int forcedKind)
{
    const Recognition recognition = IdentifyDisk(toolImage, transferBuffer, forcedKind);
    if (recognition.kind == 0) {
        return;
    }
    WriteMessage(kRecognitionMessages[recognition.kind]);
    RunExtractionPlan(static_cast<DiskKind>(recognition.kind));
}
