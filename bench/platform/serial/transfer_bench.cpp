// 1 MB sent with Zmodem over a pseudo-terminal pair through the serial layer, beside the
// anchor: sz straight on the same kind of pair. Both count until the sender has ended; the
// receiving rz is then stopped (its wait for the sign-off is not part of either figure).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/platform/serial/zmodem_direct.h"
#include "platform/serial/file_transfer.h"
#include "tests/platform/serial/pty_peer.h"

namespace {

namespace fs = std::filesystem;
using namespace serial_test;

constexpr std::size_t kSize = kBenchFileSize;
constexpr const char* kFolders = "wb-serial-bench";

void BM_ZmodemThroughTheLayer(benchmark::State& state) {
    BenchFolders folders(kFolders, kSize);
    for (auto _ : state) {
        PtyPair pty;
        platform::serial::SerialPort port;
        if (!port.Open(pty.name, "115200,n,8,1")) std::abort();
        pid_t peer = SpawnPeer({"rz", "-b", "-q", "-y"}, pty.master, folders.theirs);
        platform::serial::FileTransfer transfer;
        transfer.StartSend(port, platform::serial::Protocol::Zmodem, folders.ours / "SENDFILE.TMP");
        if (transfer.Run().state != platform::serial::kTransferDone) std::abort();
        StopPeer(peer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_ZmodemDirect(benchmark::State& state) {
    BenchZmodemDirect(state, kFolders);
}

BENCHMARK(BM_ZmodemThroughTheLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ZmodemDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
