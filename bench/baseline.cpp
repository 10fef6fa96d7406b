// SPDX-License-Identifier: MIT
// The least work the job needs, as a yardstick for d88cut: it knows in advance where
// every file of a benchmark image lies (the layout of bench_images.h, the plans of the
// game module) and cuts each one with a single positioned read of its run: no
// directory walk, no probes, no sector search.
// It writes the same files, progress lines and recognition messages as d88cut does on
// such an image.
//
//   d88cut-baseline IMAGE DISKS [raw]
//
// By default the output goes the way d88cut's goes: a progress line with printf, a
// recognition message with fputs to stderr, each file with fopen, one unbuffered
// fwrite and fclose. With "raw" it goes through bare system calls: one writev per
// file, and all lines in one write per stream at the end.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_images.h"
#include "game/plans.h"
#include "tool/messages.h"

namespace {

constexpr int kSectorSize = 256;
constexpr int kMaxRunSectors = 16;

// The records of one run as they lie in the image: the sectors' data with a 16-byte
// sector header between each two. Tracks are stored in order, so a run that goes on
// past R 16 continues with the next record of the file.
unsigned char span[kMaxRunSectors * bench::kRecordSize];
unsigned char fileBytes[kMaxRunSectors * kSectorSize];

char outText[64 * 8 * 24];
char errText[64 * 64];
std::size_t outLength = 0;
std::size_t errLength = 0;

void Append(char* text, std::size_t& length, const char* piece)
{
    const std::size_t n = std::strlen(piece);
    std::memcpy(text + length, piece, n);
    length += n;
}

bool WriteAll(int fd, const char* text, std::size_t length)
{
    return write(fd, text, length) == static_cast<ssize_t>(length);
}

bool CutRun(int image, int disk, const Cut& cut, bool raw)
{
    const int sectors = (cut.offset + cut.size) / kSectorSize;
    const std::size_t spanLength = static_cast<std::size_t>(sectors) * bench::kRecordSize - 16;
    const off_t at = static_cast<off_t>(bench::RecordOffset(disk, cut.track, cut.r) + 16);
    if (pread(image, span, spanLength, at) != static_cast<ssize_t>(spanLength)) {
        return false;
    }

    // Run byte b lies at span[(b / 256) * 272 + b % 256].
    iovec pieces[kMaxRunSectors + 1];
    int pieceCount = 0;
    for (int b = cut.offset; b < cut.offset + cut.size;) {
        const int inSector = b % kSectorSize;
        const int length = kSectorSize - inSector;
        pieces[pieceCount].iov_base = span + (b / kSectorSize) * bench::kRecordSize + inSector;
        pieces[pieceCount].iov_len = static_cast<std::size_t>(length);
        ++pieceCount;
        b += length;
    }

    if (raw) {
        Append(outText, outLength, "cutting ... ");
        Append(outText, outLength, cut.name);
        Append(outText, outLength, "\n");
        const int file = open(cut.name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (file < 0) {
            return false;
        }
        const bool written = writev(file, pieces, pieceCount) == cut.size;
        return close(file) == 0 && written;
    }

    std::size_t filled = 0;
    for (int i = 0; i < pieceCount; ++i) {
        std::memcpy(fileBytes + filled, pieces[i].iov_base, pieces[i].iov_len);
        filled += pieces[i].iov_len;
    }
    std::printf(kProgressLine, cut.name);
    std::FILE* file = std::fopen(cut.name, "wb");
    if (file == nullptr) {
        return false;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    const bool written = std::fwrite(fileBytes, 1, filled, file) == filled;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    const int diskCount = argc >= 3 ? std::atoi(argv[2]) : 0;
    const bool raw = argc == 4 && std::strcmp(argv[3], "raw") == 0;
    if (diskCount < 1 || diskCount > 64 || (argc == 4 && !raw) || argc > 4) {
        std::fprintf(stderr, "usage: d88cut-baseline IMAGE DISKS [raw]\n");
        return 2;
    }
    const int image = open(argv[1], O_RDONLY);
    if (image < 0) {
        std::fprintf(stderr, "d88cut-baseline: cannot open %s\n", argv[1]);
        return 2;
    }
    int status = 0;
    for (int disk = 0; disk < diskCount; ++disk) {
        const int kind = bench::KindOfDisk(disk);
        if (raw) {
            Append(errText, errLength, kRecognitionMessages[kind].shiftJis);
        } else {
            std::fputs(kRecognitionMessages[kind].shiftJis, stderr);
        }
        PlanRoom room;
        for (const Cut* cut = ListPlan(kind, room); cut->name != nullptr; ++cut) {
            if (!CutRun(image, disk, *cut, raw)) {
                status = 1;
            }
        }
    }
    if (raw && !(WriteAll(1, outText, outLength) && WriteAll(2, errText, errLength))) {
        status = 1;
    }
    close(image);
    return status;
}
