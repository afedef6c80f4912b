/*
 * Owns the controlling end of a pseudo-terminal and an inotify watch on the terminal end's device
 * path, which tells when a caller opens or closes the line. Create runs its steps in order: open,
 * grant and unlock, name, raw mode, the watch, then an optional symlink. Any failure closes
 * everything made so far. Wait polls the controlling end and the watch together and reports Data,
 * Quiet, Closed or Gone.
 */
#include "tools/modemhost/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace modemhost {

Pty::~Pty() {
    Close();
}

// Resetting both descriptors to -1 lets Close run twice, or before Create, without closing a
// descriptor twice.
void Pty::Close() {
    if (master_ >= 0) ::close(master_);
    if (watch_ >= 0) ::close(watch_);
    master_ = watch_ = -1;
    closed_ = false;
    terminal_.clear();
}

bool Pty::Create(const std::filesystem::path& link, std::string* error) {
    Close();
    // The message is built before Close runs, so it reports errno from the call that failed.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        Close();
        return false;
    };
    // O_NONBLOCK makes reads and writes return EAGAIN instead of blocking; the modem's writer
    // waits with poll on that.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail("unlockpt");
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    terminal_ = name;
    // Raw from the start: with the terminal's default echo the modem would hear its own
    // answers back before the caller has set the line up.
    termios mode{};
    if (::tcgetattr(master_, &mode) != 0) return fail("tcgetattr");
    cfmakeraw(&mode);
    if (::tcsetattr(master_, TCSANOW, &mode) != 0) return fail("tcsetattr");
    // IN_OPEN is watched only to wake the poll; TakeCloses counts close events alone.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0 ||
        ::inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        return fail("inotify");
    if (!link.empty()) {
        std::error_code ec;
        // The symlink is made at a ".new" name and renamed over the link, e.g. "/tmp/modem.new"
        // then "/tmp/modem", so the link changes in one step.
        std::filesystem::path fresh = link;
        fresh += ".new";
        std::filesystem::remove(fresh, ec);
        std::filesystem::create_symlink(terminal_, fresh, ec);
        if (!ec) std::filesystem::rename(fresh, link, ec);
        if (ec) {
            if (error) *error = "link " + link.string() + ": " + ec.message();
            Close();
            return false;
        }
    }
    return true;
}

// POLLHUP is reported even with no events asked; here it means nobody holds the terminal end open.
bool Pty::CallerPresent() const {
    pollfd watch{master_, 0, 0};
    return master_ >= 0 && ::poll(&watch, 1, 0) >= 0 && (watch.revents & POLLHUP) == 0;
}

// Drains every queued notice; each record is the header plus len bytes of name. Returns true if
// any of them was a close.
bool Pty::TakeCloses() {
    alignas(inotify_event) char events[4096];
    bool closed = false;
    ssize_t n = 0;
    while ((n = ::read(watch_, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) closed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return closed;
}

Pty::Event Pty::Wait(int millis) {
    if (master_ < 0) {
        ::poll(nullptr, 0, millis);
        return Event::Gone;
    }
    const bool present = CallerPresent();
    // The controlling end reports a hang-up for as long as nobody holds the terminal end:
    // then only the notices can end the wait.
    pollfd watch[2] = {{present ? master_ : -1, POLLIN, 0}, {watch_, POLLIN, 0}};
    ::poll(watch, 2, millis);
    // A close notice wins over data, so a caller who closed and reopened the line is still seen as
    // closed first.
    if (TakeCloses()) {
        closed_ = true;
        return Event::Closed;
    }
    if (!present) return Event::Gone;
    if (watch[0].revents & POLLIN) return Event::Data;
    // Without input, a hang-up or error means the caller is gone; a plain timeout is Quiet.
    return (watch[0].revents & (POLLHUP | POLLERR)) ? Event::Gone : Event::Quiet;
}

}  // namespace modemhost
