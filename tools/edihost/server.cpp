#include "tools/edihost/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace edihost {
namespace {

// The Channel over one accepted socket. Every Read and Write waits through Wait, which applies
// both the per-call time-out and a total deadline for the connection.
class SocketChannel final : public Channel {
public:
    // The deadline is fixed at construction, so the ten minutes count from accept, whatever the
    // session is doing.
    SocketChannel(int fd, int timeout_ms)
        : fd_(fd), timeout_ms_(timeout_ms), deadline_(Clock::now() + kSessionLimit) {}

    // Either fills exactly n bytes or fails. A peer that closes early (recv returns 0) counts as a
    // failure, and short reads accumulate until n is reached.
    bool Read(std::size_t n, std::string& out) override {
        out.resize(n);  // every byte is overwritten; a reused buffer is not cleared first
        std::size_t done = 0;
        while (done < n) {
            if (!Wait(POLLIN)) return false;
            const ssize_t got = ::recv(fd_, out.data() + done, n - done, 0);
            if (got == 0) return false;
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
    bool Write(std::string_view bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            if (!Wait(POLLOUT)) return false;
            const ssize_t put = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (put < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            done += static_cast<std::size_t>(put);
        }
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    // A client that trickles bytes just inside every time-out still cannot keep the host.
    static constexpr std::chrono::minutes kSessionLimit{10};
    int fd_;
    int timeout_ms_;
    Clock::time_point deadline_;

    // Polls for the smaller of the per-call time-out and the time left before the deadline.
    // Example: with 30000 ms per call and 12000 ms left, it waits at most 12000 ms. Any ready
    // event returns true, including an error or hang-up, which the following recv or send then
    // reports. EINTR retries with the remaining time recomputed.
    bool Wait(short events) {
        pollfd p{fd_, events, 0};
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now())
                    .count();
            if (left <= 0) return false;
            const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(timeout_ms_, left)));
            if (rc > 0) return true;
            if (rc == 0) return false;  // the time-out ends the session
            if (errno != EINTR) return false;
        }
    }
};

}  // namespace

Listener::~Listener() {
    if (fd_ >= 0) ::close(fd_);
}

bool Listener::Open(int port, std::string* error) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // Binds the loopback address only, so no other machine can reach the host.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 8) != 0) {
        if (error) *error = std::string("bind/listen: ") + std::strerror(errno);
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    return true;
}

void Listener::Serve(const HostContext& host, const volatile bool* keep_going) {
    while (*keep_going) {
        pollfd p{fd_, POLLIN, 0};
        // The half-second poll is what lets keep_going be checked while idle. A signal makes poll
        // fail with EINTR, which leads to the same continue and a fresh check.
        const int rc = ::poll(&p, 1, 500);
        if (rc <= 0) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int client = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        // A failed accept is skipped and listening goes on.
        if (client < 0) continue;
        // Every packet goes out in one write and the peer answers each before the next, so
        // waiting to coalesce small writes only adds latency.
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char address[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
        // timeout_seconds is at most 3600 from main, so this stays at or below 3,600,000 ms.
        SocketChannel channel(client, host.options.timeout_seconds * 1000);
        Session session(host, channel,
                        std::string(address) + ":" + std::to_string(ntohs(peer.sin_port)));
        // Connections are served one after another, so a long session keeps every other client
        // queued for up to the ten-minute limit.
        session.Run();
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }
}

}  // namespace edihost
