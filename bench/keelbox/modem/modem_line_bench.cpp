// 1 MB sent with Zmodem by a modem job through the library's line driver (the engine asks for
// the transfer, the driver runs sz on the port, watches it and reports its end to the job),
// beside the anchor: sz straight on the same kind of pseudo-terminal pair.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/platform/serial/zmodem_direct.h"
#include "keelbox/modem/modem_line.h"
#include "tests/platform/serial/pty_peer.h"

namespace {

namespace fs = std::filesystem;
using namespace serial_test;

constexpr std::size_t kSize = kBenchFileSize;
constexpr const char* kFolders = "wb-modem-bench";

keelbox::ModemTask<int> SendJob(keelbox::ModemEngine& engine, fs::path file) {
    co_return co_await engine.Transfer(
        keelbox::PortRequest::Transfer(keelbox::PortRequest::Kind::SendFile, std::move(file)));
}

void BM_ZmodemThroughTheModemLine(benchmark::State& state) {
    BenchFolders folders(kFolders, kSize);
    for (auto _ : state) {
        PtyPair pty;
        platform::serial::SerialPort port;
        if (!port.Open(pty.name, "115200,n,8,1")) std::abort();
        pid_t peer = SpawnPeer({"rz", "-b", "-q", "-y"}, pty.master, folders.theirs);
        keelbox::ModemEngine engine;
        keelbox::ModemLine line(engine, port, platform::serial::Protocol::Zmodem, {});
        if (line.Run(SendJob(engine, folders.ours / "SENDFILE.TMP")) !=
            platform::serial::kTransferDone) {
            std::abort();
        }
        StopPeer(peer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_ZmodemDirect(benchmark::State& state) {
    BenchZmodemDirect(state, kFolders);
}

BENCHMARK(BM_ZmodemThroughTheModemLine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_ZmodemDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
