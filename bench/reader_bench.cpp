// SPDX-License-Identifier: MIT
// Benchmarks of the reader's operations and of the whole extraction, on images made
// by the project's own writer. They report; they assert nothing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_images.h"
#include "d88/d88image.h"
#include "tool/d88cut.h"

namespace {

// A scratch directory with the six-disk and the 64-disk image, made once and removed
// at exit.
class BenchImages {
public:
    BenchImages()
    {
        char pattern[] = "/tmp/d88cut-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir = pattern;
        sixDisks = dir + "/six.d88";
        sixtyFourDisks = dir + "/sixty-four.d88";
        outDir = dir + "/out";
        if (!d88gen::WriteBytes(sixDisks, bench::BuildBenchImage(6)) ||
            !d88gen::WriteBytes(sixtyFourDisks, bench::BuildBenchImage(64)) ||
            mkdir(outDir.c_str(), 0755) != 0) {
            std::fprintf(stderr, "cannot write the benchmark images in %s\n", dir.c_str());
            std::exit(1);
        }
    }
    ~BenchImages()
    {
        const std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not remove %s\n", dir.c_str());
        }
    }

    std::string dir, sixDisks, sixtyFourDisks, outDir;
};

const BenchImages& Images()
{
    static const BenchImages images;
    return images;
}

// A reader with the six-disk image open and its map disk 1 (disk 3) current, the
// sector range set as the tool sets it.
d88::Image& MapDiskReader()
{
    static d88::Image reader;
    static bool ready = false;
    if (!ready) {
        reader.Open(Images().sixDisks.c_str());
        reader.SelectDisk(3);
        reader.SetSectorRange(1, 16);
        ready = true;
    }
    return reader;
}

void BM_Open64Disks(benchmark::State& state)
{
    d88::Image reader;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.Open(Images().sixtyFourDisks.c_str()));
    }
    state.counters["disks"] = reader.GetDiskCount();
}
BENCHMARK(BM_Open64Disks);

void BM_SelectDisk(benchmark::State& state)
{
    d88::Image reader;
    reader.Open(Images().sixtyFourDisks.c_str());
    std::int32_t disk = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.SelectDisk(disk));
        disk = (disk + 1) % reader.GetDiskCount();
    }
}
BENCHMARK(BM_SelectDisk);

// Sector R = first (arg 1) or last (arg 16) of track 4, a track of 16 records in R order.
void BM_ReadSector(benchmark::State& state)
{
    d88::Image& reader = MapDiskReader();
    const std::int32_t r = static_cast<std::int32_t>(state.range(0));
    std::uint8_t sector[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.ReadSector(4, 2, 0, r, 1, sector, sizeof sector));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof sector));
}
BENCHMARK(BM_ReadSector)->Arg(1)->Arg(16);

// A whole track (track 4, R 1-16) and a run across a track end (track 4, R 13-16,
// then track 5, R 1-2: the run of MUS102).
void BM_ReadSectors(benchmark::State& state)
{
    d88::Image& reader = MapDiskReader();
    const std::int32_t r = static_cast<std::int32_t>(state.range(0));
    const std::int32_t length = static_cast<std::int32_t>(state.range(1));
    static std::uint8_t run[4096];
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.ReadSectors(4, 2, 0, r, 1, run, length));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_ReadSectors)->Args({1, 4096})->Args({13, 1536})->ArgNames({"r", "length"});

// The whole tool in-process on the six-disk image: 31 files into a scratch directory,
// with its progress lines and messages sent to /dev/null.
void BM_ExtractSixDisks(benchmark::State& state)
{
    const BenchImages& images = Images();
    char saved[4096];
    if (getcwd(saved, sizeof saved) == nullptr || chdir(images.outDir.c_str()) != 0) {
        state.SkipWithError("cannot enter the scratch directory");
        return;
    }
    std::fflush(stdout);
    const int savedOut = dup(1);
    const int savedErr = dup(2);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);

    std::string image = images.sixDisks;
    char program[] = "d88cut";
    char* argv[] = {program, &image[0], nullptr};
    int status = 0;
    for (auto _ : state) {
        status |= RunD88Cut(2, argv);
    }

    std::fflush(stdout);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(devNull);
    close(savedOut);
    close(savedErr);
    if (chdir(saved) != 0 || status != 0) {
        state.SkipWithError("the extraction failed");
    }
}
BENCHMARK(BM_ExtractSixDisks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
