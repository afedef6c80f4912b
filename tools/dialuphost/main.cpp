// dialuphost: the sandbox dial-up service on a local socket.
//   dialuphost --socket PATH [--users FILE] [--user ID:PASSWORD]... [--device TYPE:NAME]...
//              [--refuse-dial CODE] [--fail-auth CODE] [--step-ms N] [--phonebook FILE]
//              [--log FILE]
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/dialup/sandbox_wire.h"
#include "tools/dialuphost/dialup_host.h"

namespace {

// Cleared by the SIGTERM and SIGINT handler; Serve checks it once per poll round.
volatile std::sig_atomic_t g_running = 1;
void Stop(int) {
    g_running = 0;
}

int Usage() {
    std::fputs(
        "usage: dialuphost --socket PATH [--users FILE] [--user ID:PASSWORD]...\n"
        "                  [--device TYPE:NAME]... [--refuse-dial CODE] [--fail-auth CODE]\n"
        "                  [--step-ms N] [--phonebook FILE] [--log FILE]\n",
        stderr);
    return 2;
}

// Accepts 1 to 65535 only. Zero in Options means no refusal or failure, so 0 is refused as a
// value.
bool Code(const std::string& text, int* out) {
    const auto n = platform::dialup::FieldNumber(text);
    if (!n || *n <= 0 || *n > 65535) return false;
    *out = static_cast<int>(*n);
    return true;
}

struct Args {
    std::string socket;
    std::string log;
    dialuphost::Options options;
};

// Splits at the first colon, so "id:pa:ss" gives "id" and "pa:ss". An empty first or second part
// fails.
bool Pair(const std::string& text, std::string* first, std::string* second) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    *first = text.substr(0, colon);
    *second = text.substr(colon + 1);
    return !second->empty();
}

// Every option takes a value. A key in the last position, an unknown key, or a malformed --user or
// --device pair fails with error left empty, which main answers with the usage text. Only a
// failing users file sets error.
bool Parse(int argc, char** argv, Args* a, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        std::string first, second;
        if (key == "--socket") {
            a->socket = value;
        } else if (key == "--log") {
            a->log = value;
        } else if (key == "--users") {
            if (!dialuphost::ReadUsers(value, &a->options.users, error)) return false;
        } else if (key == "--user" && Pair(value, &first, &second)) {
            // --users and --user fill the same map, so the later option wins for a repeated user.
            a->options.users[first] = second;
        } else if (key == "--device" && Pair(value, &first, &second)) {
            // Any --device replaces the default modem, because the host adds that modem only when
            // the list is empty.
            a->options.devices.push_back({first, second});
        } else if (key == "--refuse-dial") {
            if (!Code(value, &a->options.refuseDial)) return false;
        } else if (key == "--fail-auth") {
            if (!Code(value, &a->options.failAuth)) return false;
        } else if (key == "--step-ms") {
            const auto n = platform::dialup::FieldNumber(value);
            // A step of 0 makes every step of a dial due at once, so all its events go out in the
            // next round.
            if (!n || *n < 0 || *n > 60000) return false;
            a->options.step = std::chrono::milliseconds(*n);
        } else if (key == "--phonebook") {
            a->options.phonebook = value;
        } else {
            return false;
        }
    }
    // --socket is the only required option.
    return !a->socket.empty();
}

// A leftover file at the path is unlinked before bind, so a restart can reuse the path.
int Listen(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    // The copy includes the terminating NUL, which is why the path must be shorter than sun_path.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A client that does not read its replies must not stop the service for the others: what
// does not fit its socket's buffer is dropped, and the client sees a broken line.
void Send(int fd, const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n =
            ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // gone or not reading; its end is seen on the next read
        done += static_cast<std::size_t>(n);
    }
}

int PollTimeout(const dialuphost::DialupHost& host) {
    int timeout = 500;  // the stop signal is seen at least this often
    if (auto due = host.NextDue()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            *due - std::chrono::steady_clock::now());
        // Adds 1 ms so a truncated wait does not wake just before the step is due: a wait of 3.4
        // ms counts as 3 and gives a timeout of 4. An overdue step makes the wait negative and the
        // timeout 0.
        timeout = std::max<int>(0, std::min<long long>(timeout, wait.count() + 1));
    }
    return timeout;
}

void Serve(int listener, dialuphost::DialupHost& host) {
    // Each client's partial line is kept between reads; the listener is always fds[0].
    std::map<int, std::string> clients;  // descriptor -> unread bytes
    while (g_running) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (const auto& [fd, buffer] : clients)
            fds.push_back({fd, POLLIN, 0});
        // fds is rebuilt every round, so clients accepted or closed in one round are polled
        // correctly in the next.
        const int ready = ::poll(fds.data(), fds.size(), PollTimeout(host));
        // EINTR, as from a stop signal, goes on to the g_running check instead of ending the
        // service.
        if (ready < 0 && errno != EINTR) break;
        std::vector<dialuphost::Outgoing> out;
        const auto now = std::chrono::steady_clock::now();
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            // operator[] creates an empty buffer, which enrolls the client for the next round.
            if (fd >= 0) clients[fd];
        }
        for (std::size_t i = 1; ready > 0 && i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            const int fd = fds[i].fd;
            char chunk[4096];
            // One recv per ready client per round; further data waits for the next poll. A hang-up
            // or error event also lands here and ends with a recv result of 0 or less.
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            std::vector<std::string> lines;
            bool keep = n > 0;
            if (keep) {
                clients[fd].append(chunk, static_cast<std::size_t>(n));
                // TakeLines moves the complete lines out of the buffer. A false result closes the
                // client after the lines already taken are handled.
                keep = platform::dialup::TakeLines(&clients[fd], &lines);
            }
            for (const std::string& line : lines)
                host.Handle(fd, line, now, &out);
            if (!keep) {
                // Gone runs before close, so the host forgets this descriptor before a later
                // accept can reuse its number.
                host.Gone(fd);
                clients.erase(fd);
                ::close(fd);
            }
        }
        // Ticked with the same now after the requests, so events that are due go out in the same
        // round as the replies.
        host.Tick(now, &out);
        for (const auto& message : out)
            if (clients.count(message.client)) Send(message.client, message.line);
    }
    for (const auto& [fd, buffer] : clients)
        ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    std::string error;
    if (!Parse(argc, argv, &args, &error)) {
        if (!error.empty()) {
            std::fprintf(stderr, "dialuphost: %s\n", error.c_str());
            return 1;
        }
        return Usage();
    }
    // The log file is opened for appending; without --log, lines go to stderr.
    FILE* log = args.log.empty() ? stderr : std::fopen(args.log.c_str(), "a");
    if (log == nullptr) {
        std::fprintf(stderr, "dialuphost: cannot open log %s\n", args.log.c_str());
        return 1;
    }
    dialuphost::DialupHost host(args.options, [log](const std::string& line) {
        std::fprintf(log, "%s\n", line.c_str());
        // Each line is flushed at once, so the log can be followed while the service runs.
        std::fflush(log);
    });
    // A malformed phonebook stops start-up before the socket is created.
    if (!host.Load(&error)) {
        std::fprintf(stderr, "dialuphost: %s\n", error.c_str());
        return 1;
    }
    const int listener = Listen(args.socket);
    if (listener < 0) {
        std::fprintf(stderr, "dialuphost: cannot listen on %s: %s\n", args.socket.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    // With SIGPIPE ignored and MSG_NOSIGNAL in Send, writing to a closed client cannot end the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // The flushed READY line tells a launching process that the socket is listening.
    std::printf("READY %s\n", args.socket.c_str());
    std::fflush(stdout);
    Serve(listener, host);
    ::close(listener);
    ::unlink(args.socket.c_str());
    return 0;
}
