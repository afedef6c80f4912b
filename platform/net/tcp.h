#pragma once
// A small TCP layer over the platform's stream sockets: non-blocking sockets, waits by poll()
// with a time-out in milliseconds, reads and writes that report how they ended. Callers build
// their own slicing, pumping and cancellation on top of Wait().

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

// The platform's error number of the last failed socket call.
int LastError();

// True when the error number means the peer or the network dropped the connection.
bool IsDisconnect(int error);

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    int Handle() const { return fd_; }

    // Creates a non-blocking stream socket; false with *error set when the platform refuses.
    [[nodiscard]] bool Open(int* error);

    // Resolves host (name or dotted number) and starts connecting to port. True when the
    // connection is made or under way (finish it with Wait for writing and ConnectResult).
    [[nodiscard]] bool StartConnect(const std::string& host, std::uint16_t port, int* error);
    // The outcome of a connect once the socket is writable: 0, or the error number.
    int ConnectResult() const;

    enum class Ready { Yes, No, Failed };
    // Waits at most timeoutMs for the socket to become readable (or writable).
    Ready Wait(bool forWrite, int timeoutMs, int* error) const;

    struct Io {
        enum class Kind { Done, WouldBlock, Closed, Failed };
        Kind kind = Kind::Done;
        std::size_t count = 0;
        int error = 0;
    };
    // One read or write of at most size bytes, never blocking and never raising SIGPIPE.
    Io Read(void* buffer, std::size_t size) const;
    Io Write(const void* data, std::size_t size) const;

    // Adopts an accepted or otherwise created descriptor (made non-blocking).
    static TcpSocket Adopt(int fd);

private:
    explicit TcpSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// A listening socket on the loopback address, for local peers and tests.
class TcpListener {
public:
    // Binds 127.0.0.1 on port (0: any free port) and listens; false on failure.
    [[nodiscard]] bool Listen(std::uint16_t port = 0);
    std::uint16_t Port() const { return port_; }
    // Waits at most timeoutMs for a connection; an unopened socket when none came.
    TcpSocket Accept(int timeoutMs);
    void Close() { socket_.Close(); }

private:
    TcpSocket socket_;
    std::uint16_t port_ = 0;
};

}  // namespace platform::net
