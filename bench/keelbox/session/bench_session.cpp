// Complete sessions of CEdiSocket against the staged sandbox host on 127.0.0.1: a small send,
// a receive of one waiting document, and a 10 MB send for the throughput. The anchor runs in
// the same program: a bare loopback connect with one small echo, and 10 MB pushed through a
// bare loopback connection in the same 4 KiB pieces, so the session figures read against what
// the loopback itself costs. Every session figure is wall time (the host is another process);
// the per-step counters show where a session spends it, host_cpu_ms what the host worked for
// it. After the table the program prints the figures side by side in decimal megabytes.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "keelbox/session/edi_socket.h"
#include "tests/support/host_process/host_process.h"
#include "tests/tools/edihost/fixtures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBigFile = 10 * 1000 * 1000;
constexpr std::size_t kPiece = 4096;
constexpr int kTimeoutSeconds = 20;

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A send file of one text document of about body_size bytes from APT01 to APT02.
std::string SendFileBytes(std::size_t body_size) {
    std::string body;
    body.reserve(body_size + 100);
    for (int row = 0; body.size() < body_size; ++row)
        body += edihost::test::Line98("22" + std::to_string(100000 + row % 900000));
    return edihost::test::Header('N', body.size(), "APT01", "DATA01", {"APT02"}) + body;
}

// The staged host with a scratch state folder and users file, for the whole run.
struct Sandbox {
    fs::path dir;
    wbtest::HostProcess host;
    std::string small_send, big_send;

    bool Start() {
        dir = fs::temp_directory_path() / ("wb-bench-session-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "state");
        fs::create_directories(dir / "work");
        WriteFile(dir / "users",
                  "APT01 secret1\nAPT02 secret2\nAPT03 secret3\nNRB0000 bankpw bank\n");
        WriteFile(dir / "post.txt", edihost::test::Line98("DATA FOR APT03"));
        small_send = SendFileBytes(300);
        big_send = SendFileBytes(kBigFile);
        return host.Start(wbtest::EdihostProgram(),
                          {"--port", "0", "--state", (dir / "state").string(), "--users",
                           (dir / "users").string(), "--log", (dir / "host.log").string()});
    }
    void Stop() {
        host.Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Stored documents are dropped between runs so the host's folders stay small.
    void Empty(const char* user) const {
        std::error_code ec;
        fs::remove_all(dir / "state" / "mailbox" / user, ec);
        fs::remove_all(dir / "state" / "sent" / user, ec);
    }
};

Sandbox* sandbox = nullptr;

// One session step by step; the wall time of every step is added to its counter.
class TimedSession {
public:
    TimedSession(const std::string& user, const std::string& password) {
        socket_.SetHost("127.0.0.1", static_cast<std::uint16_t>(sandbox->host.port()), "sandbox",
                        kTimeoutSeconds);
        socket_.SetUser(user, password, sandbox->dir / "work");
        socket_.SetAppTypeCode("NRA");
    }
    keelbox::CEdiSocket& socket() { return socket_; }

    bool Step(benchmark::State& state, const char* name, const std::function<bool()>& step) {
        const auto start = Clock::now();
        const bool ok = step();
        state.counters[name] +=
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!ok) state.SkipWithError((std::string(name) + ": " + socket_.ErrorMessage()).c_str());
        return ok;
    }

private:
    keelbox::CEdiSocket socket_;
};

bool SendSession(benchmark::State& state, const fs::path& file) {
    TimedSession s("APT01", "secret1");
    auto& c = s.socket();
    const bool ok = s.Step(state, "connect_ms", [&] { return c.Connect(); }) &&
                    s.Step(state, "keys_ms", [&] { return c.ExchangeKeys(); }) &&
                    s.Step(state, "login_ms", [&] { return c.Login(); }) &&
                    s.Step(state, "file_ms", [&] { return c.SendFile(file); }) &&
                    s.Step(state, "logout_ms", [&] { return c.Logout(); });
    c.Close();
    return ok;
}

bool ReceiveSession(benchmark::State& state) {
    TimedSession s("APT03", "secret3");
    auto& c = s.socket();
    const keelbox::RequestFields fields{"", "JE", "S1", "", "", "0", ""};
    const bool ok = s.Step(state, "connect_ms", [&] { return c.Connect(); }) &&
                    s.Step(state, "keys_ms", [&] { return c.ExchangeKeys(); }) &&
                    s.Step(state, "login_ms", [&] { return c.Login(); }) &&
                    s.Step(state, "request_ms",
                           [&] { return c.RequestReceive(fields) && !c.NothingWaits(); }) &&
                    s.Step(state, "file_ms",
                           [&] { return c.FetchFile() && c.RenameFetchedFile("EDIBATCH"); }) &&
                    s.Step(state, "confirm_ms", [&] { return c.AcknowledgeReceipt(); }) &&
                    s.Step(state, "logout_ms", [&] { return c.Logout(); });
    c.Close();
    return ok;
}

// CPU seconds the host process has used so far (user and system), from /proc.
double HostCpuSeconds() {
    std::ifstream in("/proc/" + std::to_string(sandbox->host.pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');  // the command name may hold blanks
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Per-step counters become means per session; host_cpu_ms is the host's CPU time per
// session, which together with the CPU column (the client) shows the work apart from waiting
// for a busy machine.
void AverageCounters(benchmark::State& state, double host_cpu_start) {
    for (auto& [name, counter] : state.counters)
        counter.flags = benchmark::Counter::kAvgIterations;
    state.counters["host_cpu_ms"] = benchmark::Counter((HostCpuSeconds() - host_cpu_start) * 1000,
                                                       benchmark::Counter::kAvgIterations);
}

// The send file is encrypted in place by the session, so a fresh copy goes down before each.
void Send(benchmark::State& state, const std::string& bytes) {
    const fs::path file = sandbox->dir / "work" / "SENDFILE";
    const double host_cpu = HostCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        sandbox->Empty("APT02");
        sandbox->Empty("APT01");
        WriteFile(file, bytes);
        state.ResumeTiming();
        if (!SendSession(state, file)) break;
    }
    AverageCounters(state, host_cpu);
}

void BM_SendSession(benchmark::State& state) {
    Send(state, sandbox->small_send);
}

void BM_SendSession10MB(benchmark::State& state) {
    Send(state, sandbox->big_send);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * sandbox->big_send.size()));
}

void BM_ReceiveSession(benchmark::State& state) {
    const std::string state_dir = (sandbox->dir / "state").string();
    const std::string posted = (sandbox->dir / "post.txt").string();
    const double host_cpu = HostCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        sandbox->Empty("APT03");
        const int rc = wbtest::RunProgram(wbtest::EdihostProgram(),
                                          {"post", "--state", state_dir, "--to", "APT03", "--kind",
                                           "file", "--docname", "DATA02", "--file", posted});
        state.ResumeTiming();
        if (rc != 0) {
            state.SkipWithError("edihost post failed");
            break;
        }
        if (!ReceiveSession(state)) break;
    }
    AverageCounters(state, host_cpu);
}

// ---- the anchor: bare loopback ---------------------------------------------------------

int ListenLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 16) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return -1;
    *port = ntohs(addr.sin_port);
    return fd;
}

int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::send(fd, data, n, MSG_NOSIGNAL);
        if (put <= 0) return false;
        data += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool ReadAll(int fd, char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::recv(fd, data, n, 0);
        if (got <= 0) return false;
        data += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// A peer thread on loopback: every connection is handed to serve, one after the other, until
// the listener is shut down.
class LoopbackPeer {
public:
    explicit LoopbackPeer(std::function<void(int)> serve) : serve_(std::move(serve)) {
        listener_ = ListenLoopback(&port_);
        if (listener_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackPeer() {
        if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    int port() const { return listener_ >= 0 ? port_ : -1; }

private:
    void Run() {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            serve_(fd);
            ::close(fd);
        }
    }
    std::function<void(int)> serve_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

void BM_LoopbackEcho(benchmark::State& state) {
    LoopbackPeer peer([](int fd) {
        char buf[64];
        ssize_t got;
        while ((got = ::recv(fd, buf, sizeof buf, 0)) > 0)
            if (!WriteAll(fd, buf, static_cast<std::size_t>(got))) return;
    });
    char out[64] = "size:0000000042", in[64];
    for (auto _ : state) {
        const int fd = ConnectLoopback(peer.port());
        const bool ok = fd >= 0 && WriteAll(fd, out, sizeof out) && ReadAll(fd, in, sizeof in);
        if (fd >= 0) ::close(fd);
        if (!ok) {
            state.SkipWithError("loopback echo failed");
            break;
        }
    }
}

void BM_LoopbackBulk10MB(benchmark::State& state) {
    LoopbackPeer peer([](int fd) {
        std::vector<char> buf(1 << 16);
        std::size_t total = 0;
        ssize_t got;
        while (total < kBigFile && (got = ::recv(fd, buf.data(), buf.size(), 0)) > 0)
            total += static_cast<std::size_t>(got);
        WriteAll(fd, "k", 1);
    });
    const std::string data(kBigFile, 'x');
    for (auto _ : state) {
        const int fd = ConnectLoopback(peer.port());
        bool ok = fd >= 0;
        for (std::size_t at = 0; ok && at < data.size(); at += kPiece)
            ok = WriteAll(fd, data.data() + at, std::min(kPiece, data.size() - at));
        char k = 0;
        ok = ok && ReadAll(fd, &k, 1);
        if (fd >= 0) ::close(fd);
        if (!ok) {
            state.SkipWithError("loopback bulk transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}

BENCHMARK(BM_LoopbackEcho)
    ->Name("Anchor/LoopbackConnectEcho")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopbackBulk10MB)
    ->Name("Anchor/LoopbackBulk10MB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendSession)->Name("Session/Send")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveSession)->Name("Session/Receive")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendSession10MB)
    ->Name("Session/Send10MB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Prints the usual table and keeps each benchmark's time per iteration (ms) and bytes per
// second.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the benchmark.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            ms_[name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000;
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rate_[name] = it->second.value / 1e6;
        }
    }
    void PrintSummary() const {
        Line("send session", ms_, "Session/Send", "ms");
        Line("receive session", ms_, "Session/Receive", "ms");
        Line("loopback connect + echo", ms_, "Anchor/LoopbackConnectEcho", "ms");
        Line("10 MB send session", rate_, "Session/Send10MB", "MB/s");
        Line("10 MB bare loopback", rate_, "Anchor/LoopbackBulk10MB", "MB/s");
    }

private:
    static void Line(const char* what, const std::map<std::string, double>& values,
                     const std::string& name, const char* unit) {
        auto it = values.find(name);
        if (it != values.end()) std::printf("%-26s %10.3f %s\n", what, it->second, unit);
    }
    std::map<std::string, double> ms_, rate_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Sandbox box;
    if (!box.Start()) {
        std::fprintf(stderr, "the sandbox host did not start: %s\n",
                     wbtest::EdihostProgram().c_str());
        box.Stop();
        return 1;
    }
    sandbox = &box;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    box.Stop();
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
