// Our SEED against OpenSSL's, ECB over 16 KiB buffers, in one run. After the figures the
// program prints the throughput ratio (ours / OpenSSL) for encryption and decryption.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "keelbox/crypto/seed.h"

namespace {

// 16 KiB is 1024 SEED blocks of 16 bytes, which is the block count both sides are given.
constexpr std::size_t kBufferSize = 16 * 1024;
// A fixed 16-byte key, SEED's key length, given to both implementations so they do the same work.
const std::uint8_t kKey[16] = {0x47, 0x06, 0x48, 0x08, 0x51, 0xE6, 0x1B, 0xE8,
                               0x5D, 0x74, 0xBF, 0xB3, 0xFD, 0x95, 0x61, 0x85};

// Fills the buffer with byte i*31 kept to 8 bits (i = 9 gives 279, stored as 23), the same input
// for both sides.
std::vector<std::uint8_t> Buffer() {
    std::vector<std::uint8_t> buffer(kBufferSize);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 31);
    return buffer;
}

void Ours(benchmark::State& state, bool encrypt) {
    keelbox::Seed seed;
    if (!seed.SetKey(kKey)) state.SkipWithError("key refused");
    auto buffer = Buffer();
    // The blocks are transformed in place, so each pass works on the previous pass's output.
    // DoNotOptimize and ClobberMemory keep the compiler from dropping the work.
    for (auto _ : state) {
        if (encrypt)
            seed.EncryptBlocks(buffer.data(), buffer.data(), kBufferSize / 16);
        else
            seed.DecryptBlocks(buffer.data(), buffer.data(), kBufferSize / 16);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

void OpenSsl(benchmark::State& state, bool encrypt) {
    // SEED is in OpenSSL 3's legacy provider, and loading any provider explicitly stops the
    // default one from loading on its own, so both are loaded.
    if (!OSSL_PROVIDER_load(nullptr, "legacy") || !OSSL_PROVIDER_load(nullptr, "default")) {
        state.SkipWithError("OpenSSL legacy provider missing");
        return;
    }
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "SEED-ECB", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // With padding off, each update returns all 16 KiB rather than holding a last block back when
    // decrypting.
    if (!cipher || !ctx || EVP_CipherInit_ex2(ctx, cipher, kKey, nullptr, encrypt, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        state.SkipWithError("SEED-ECB unavailable");
    }
    auto buffer = Buffer();
    std::vector<std::uint8_t> out(kBufferSize);
    for (auto _ : state) {
        int len = 0;
        EVP_CipherUpdate(ctx, out.data(), &len, buffer.data(), static_cast<int>(kBufferSize));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
}

BENCHMARK_CAPTURE(Ours, encrypt, true)->Name("SeedEcb16K/ours/encrypt");
BENCHMARK_CAPTURE(OpenSsl, encrypt, true)->Name("SeedEcb16K/openssl/encrypt");
BENCHMARK_CAPTURE(Ours, decrypt, false)->Name("SeedEcb16K/ours/decrypt");
BENCHMARK_CAPTURE(OpenSsl, decrypt, false)->Name("SeedEcb16K/openssl/decrypt");

// Prints the usual table and remembers each run's bytes per second.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only plain iteration runs without errors are kept, not the mean or median rows, and a later
    // run under the same name replaces an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
        }
    }
    // Prints nothing unless both rates exist and OpenSSL's is positive. For example, 200e6 and
    // 400e6 bytes per second print 200.0, 400.0 and a ratio of 0.500.
    void PrintRatio(const char* direction) const {
        const std::string ours = std::string("SeedEcb16K/ours/") + direction;
        const std::string theirs = std::string("SeedEcb16K/openssl/") + direction;
        if (!rates_.count(ours) || !rates_.count(theirs) || rates_.at(theirs) <= 0) return;
        std::printf("SEED-ECB 16 KiB %s: ours %.1f MB/s, OpenSSL %.1f MB/s, ratio %.3f\n",
                    direction, rates_.at(ours) / 1e6, rates_.at(theirs) / 1e6,
                    rates_.at(ours) / rates_.at(theirs));
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Stops with status 1 on an unknown flag before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("encrypt");
    reporter.PrintRatio("decrypt");
    benchmark::Shutdown();
    return 0;
}
