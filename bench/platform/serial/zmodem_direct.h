#pragma once
// The anchor of the serial transfer benchmarks: "SENDFILE.TMP" sent by sz straight on the
// terminal end of a pseudo-terminal pair in raw mode to rz on the other end, counted until
// the sender has ended; the receiving rz is then stopped (its wait for the sign-off is not
// part of the figure).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/platform/serial/pty_peer.h"

namespace serial_test {

// Each benchmark sends this much.
inline constexpr std::size_t kBenchFileSize = 1 << 20;

// The folders of a benchmark's two sides, made afresh with a random send file of `size`
// bytes on our side, and removed afterwards.
struct BenchFolders {
    std::filesystem::path ours;
    std::filesystem::path theirs;
    BenchFolders(const std::string& name, std::size_t size)
        : ours(std::filesystem::temp_directory_path() / (name + "-ours")),
          theirs(std::filesystem::temp_directory_path() / (name + "-theirs")) {
        std::filesystem::remove_all(ours);
        std::filesystem::remove_all(theirs);
        std::filesystem::create_directories(ours);
        std::filesystem::create_directories(theirs);
        WriteRandomFile(ours / "SENDFILE.TMP", size);
    }
    ~BenchFolders() {
        std::filesystem::remove_all(ours);
        std::filesystem::remove_all(theirs);
    }
};

inline void SendDirect(const std::filesystem::path& ours, const std::filesystem::path& theirs) {
    PtyPair pty;
    int slave = ::open(pty.name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    ::tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    pid_t peer = SpawnPeer({"rz", "-b", "-q", "-y"}, pty.master, theirs);
    pid_t sender = SpawnPeer({"sz", "-b", "-q", "SENDFILE.TMP"}, slave, ours);
    int status = 0;
    if (!AwaitChild(sender, std::chrono::seconds(60), &status) || !ExitedWell(status)) std::abort();
    StopPeer(peer);
    ::close(slave);
}

// The anchor as a benchmark of its own; `name` keeps each program's folders apart.
inline void BenchZmodemDirect(benchmark::State& state, const std::string& name) {
    BenchFolders folders(name, kBenchFileSize);
    for (auto _ : state)
        SendDirect(folders.ours, folders.theirs);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBenchFileSize));
}

}  // namespace serial_test
