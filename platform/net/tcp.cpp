/*
 * Wraps POSIX stream sockets in a move-only owner of one descriptor, with a client path and a
 * loopback server path. A client calls Open, then StartConnect, then Wait for writing and
 * ConnectResult to learn how the non-blocking connect ended. After that, Read and Write each make
 * one non-blocking call and return an Io saying whether bytes moved, the call would block, the
 * peer closed or it failed. TcpListener owns a TcpSocket opened the same way, listens on loopback
 * and hands each accepted descriptor to Adopt.
 */
#include "platform/net/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::net {
namespace {

// Adds O_NONBLOCK to the descriptor's existing status flags rather than replacing them; false when
// either fcntl call fails, with errno left for the caller.
bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Resolves to one IPv4 address when there is one (the hosts are IPv4 services), otherwise the
// first address of any family.
bool Resolve(const std::string& host, std::uint16_t port, sockaddr_storage* out, socklen_t* len,
             int* family, int* error) {
    // AF_UNSPEC asks for addresses of every family, so a host known only by IPv6 still resolves;
    // the loop below then prefers IPv4.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    // A resolver failure other than EAI_SYSTEM sets no errno, so it is reported as EHOSTUNREACH to
    // keep *error an errno value like every other error here.
    if (rc != 0 || list == nullptr) {
        *error = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
        return false;
    }
    const addrinfo* chosen = list;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            chosen = a;
            break;
        }
    }
    // The list is freed only after this copy, because chosen points into it.
    std::memcpy(out, chosen->ai_addr, chosen->ai_addrlen);
    *len = chosen->ai_addrlen;
    *family = chosen->ai_family;
    freeaddrinfo(list);
    return true;
}

}  // namespace

int LastError() {
    return errno;
}

bool IsDisconnect(int error) {
    return error == ECONNRESET || error == EPIPE || error == ENOTCONN || error == ECONNABORTED ||
           error == ENETRESET || error == ESHUTDOWN;
}

TcpSocket::~TcpSocket() {
    Close();
}

// The moved-from socket is left at -1 so its destructor closes nothing.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        // Closes this socket's own descriptor before taking the other's; the self-check keeps a
        // socket from closing the descriptor it is about to keep.
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void TcpSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool TcpSocket::Open(int* error) {
    // Any descriptor held before is closed first, so calling Open twice leaves one open socket,
    // not two.
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || !MakeNonBlocking(fd)) {
        *error = errno;
        if (fd >= 0) ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool TcpSocket::StartConnect(const std::string& host, std::uint16_t port, int* error) {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
    if (!Resolve(host, port, &address, &length, &family, error)) return false;
    if (family != AF_INET) {
        // The socket was made for IPv4; a host known only by another family needs its own.
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || !MakeNonBlocking(fd)) {
            *error = errno;
            if (fd >= 0) ::close(fd);
            return false;
        }
        // The old socket is closed only once the new one is ready, so a failure above leaves the
        // socket as it was.
        Close();
        fd_ = fd;
    }
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0) return true;
    // On a non-blocking socket EINPROGRESS means the handshake goes on in the background; the
    // caller learns its outcome through Wait(true, ...) and then ConnectResult.
    if (errno == EINPROGRESS || errno == EINTR) return true;
    *error = errno;
    return false;
}

int TcpSocket::ConnectResult() const {
    int value = 0;
    socklen_t size = sizeof value;
    // SO_ERROR holds the pending error of the asynchronous connect, 0 once it succeeded.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &value, &size) != 0) return errno;
    return value;
}

TcpSocket::Ready TcpSocket::Wait(bool forWrite, int timeoutMs, int* error) const {
    pollfd p{fd_, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    // A negative time-out would make poll wait forever, so it becomes 0: one check that does not
    // block.
    const int rc = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (rc < 0) {
        // An interrupted poll reads as not ready, the same as a time-out, so callers just wait
        // again.
        if (errno == EINTR) return Ready::No;
        *error = errno;
        return Ready::Failed;
    }
    // Errors and hang-ups count as ready: the following read or write reports what happened.
    return rc == 0 ? Ready::No : Ready::Yes;
}

TcpSocket::Io TcpSocket::Read(void* buffer, std::size_t size) const {
    Io io;
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n > 0) {
        io.count = static_cast<std::size_t>(n);
    } else if (n == 0) {
        io.kind = Io::Kind::Closed;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        io.kind = Io::Kind::WouldBlock;
    } else {
        io.kind = Io::Kind::Failed;
        io.error = errno;
    }
    return io;
}

TcpSocket::Io TcpSocket::Write(const void* data, std::size_t size) const {
    Io io;
    // A write may take fewer than size bytes; count says how many, and the caller sends the rest
    // later.
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n >= 0) {
        io.count = static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        io.kind = Io::Kind::WouldBlock;
    } else {
        io.kind = Io::Kind::Failed;
        io.error = errno;
    }
    return io;
}

TcpSocket TcpSocket::Adopt(int fd) {
    if (fd >= 0) MakeNonBlocking(fd);
    return TcpSocket(fd);
}

bool TcpListener::Listen(std::uint16_t port) {
    int error = 0;
    if (!socket_.Open(&error)) return false;
    const int fd = socket_.Handle();
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A backlog of 8 pending connections; on failure the socket is closed so Listen can be tried
    // again.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        socket_.Close();
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    return true;
}

TcpSocket TcpListener::Accept(int timeoutMs) {
    int error = 0;
    // A time-out, an interrupted wait or a failed poll all give an unopened socket, so callers
    // check IsOpen() on the result.
    if (!socket_.IsOpen() || socket_.Wait(false, timeoutMs, &error) != TcpSocket::Ready::Yes) {
        return TcpSocket();
    }
    // A failed accept returns -1, which Adopt turns into an unopened socket.
    const int fd = ::accept4(socket_.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
    return TcpSocket::Adopt(fd);
}

}  // namespace platform::net
