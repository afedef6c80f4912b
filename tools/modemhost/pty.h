#pragma once
// The modem's line: a pseudo-terminal whose terminal end the caller opens as its serial port
// (by path, or through a link such as $WARDBANK_PORTS/COM1), while the modem holds the
// controlling end. The terminal end may be opened and closed any number of times.

#include <filesystem>
#include <string>
#include <utility>

namespace modemhost {

class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Makes a new pair in raw mode (closing the old one) and, with a link path, points the link
    // at its terminal end (replacing the link atomically). On failure says why.
    bool Create(const std::filesystem::path& link, std::string* error);
    void Close();

    int master() const { return master_; }
    const std::string& terminal() const { return terminal_; }

    // Whether the caller holds the terminal end open now.
    bool CallerPresent() const;

    enum class Event {
        Data,    // bytes from the caller
        Quiet,   // nothing in the time
        Closed,  // the caller closed the terminal end since the last wait (it may be back)
        Gone,    // nobody holds the terminal end
    };
    // Waits up to `millis` for the caller. A close is reported even when the caller has opened
    // the line again at once, which the controlling end alone cannot tell; while nobody holds
    // the line the wait takes its time (or ends when someone opens it), so nothing spins.
    Event Wait(int millis);
    // Whether a wait saw a close since the last call: waits in the middle of an exchange
    // leave the call's end to the caller's loop.
    bool TakeClosed() { return std::exchange(closed_, false); }

private:
    int master_ = -1;
    int watch_ = -1;  // inotify on the terminal end: its opens and closes
    bool closed_ = false;
    std::string terminal_;

    // Reads the pending notices; whether one was a close.
    bool TakeCloses();
};

}  // namespace modemhost
