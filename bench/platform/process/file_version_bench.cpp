// The version of a staged program file, as the client reads each of its files at start,
// beside the anchor: reading the same file whole, which is what finding the version once cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/process/file_version.h"

namespace {

// The largest of the staged programs: the client itself, with its debug information.
const std::filesystem::path kProgram = WB_PROGRAM_FILE;

void BM_ReadFileVersion(benchmark::State& state) {
    for (auto _ : state) {
        auto version = platform::process::ReadFileVersion(kProgram);
        if (!version) std::abort();
        benchmark::DoNotOptimize(version);
    }
}

void BM_ReadWholeFile(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(kProgram, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) std::abort();
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(BM_ReadFileVersion);
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
