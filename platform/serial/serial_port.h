#pragma once
// A serial line opened by its device name: a real terminal line with modem signals or one end
// of a pseudo-terminal (the sandbox modem). Every wait polls the descriptor in slices of at
// most 500 ms and hands control to a pump between slices, so a window stays responsive and a
// cancel gets through; nothing sleeps for a fixed time.
//
// A pseudo-terminal has no modem lines: its carrier is on while the other end is open, and
// DTR is what was last set.

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/serial_settings.h"

namespace platform::serial {

using Millis = std::chrono::milliseconds;

// Runs between the slices of a wait; answering false cancels the wait.
using Pump = std::function<bool()>;

struct ModemSignals {
    bool carrier = false;  // data carrier detect
    bool dtr = false;      // data terminal ready
    bool held = false;     // the line is still held: open, carrier on and not hung up
};

class SerialPort {
public:
    // Received bytes kept for waits and reads; older ones are dropped when more arrive.
    static constexpr std::size_t kBufferSize = 16384;
    static constexpr Millis kSlice{500};

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device in raw mode with the settings text ("9600,n,8,1") and raises DTR. A
    // port already open is closed first. On failure the reason is in LastError().
    bool Open(const std::string& device, std::string_view settings);
    // Takes an already-open terminal descriptor (the controlling end of a pseudo-terminal, say)
    // as the port, in raw mode with the settings text; the port closes it. On failure the
    // descriptor is closed too.
    bool Adopt(int fd, std::string_view settings);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    const std::string& LastError() const { return error_; }

    // Writes all bytes, waiting at most `timeout` for the line to take them.
    bool Write(std::string_view bytes, Millis timeout = Millis{3000});

    // Waits for the first of the texts in `list`, each followed by the separator ("OK@ERROR@"):
    // its index from 0, or -1 when the time-out passes, the pump cancels or the line is gone.
    // The text whose last byte arrives first wins, the lower index on a tie. What the wait
    // took, up to the end of the text found, is then ReceivedText().
    int Wait(std::string_view list, Millis timeout, const Pump& pump = {});
    void SetSeparator(char separator) { separator_ = separator; }
    const std::string& ReceivedText() const { return received_; }

    // The port's own delay: lets `duration` pass while what arrives is kept for later waits.
    // False when the pump cancelled it early.
    bool Pause(Millis duration, const Pump& pump = {});

    // What has arrived, waiting at most `timeout` for the first byte; empty when nothing came.
    std::string Read(Millis timeout);

    void ClearInput();
    // Forgets what the port has taken from the line, leaving what the line still holds.
    void DropBuffered() { buffer_.clear(); }
    void ClearOutput();

    ModemSignals Signals();
    void SetDtr(bool on);
    // Drops DTR so the modem lets the line go; the line counts as no longer held until DTR
    // is raised again.
    void HangUp();

    // The line's raw mode as Open() set it, for after a program that was handed the line
    // changed it. Write, Wait and Read also put it back when they find it changed.
    bool RestoreMode();

private:
    // Sets the open descriptor raw with the settings and resets the port's state.
    bool Prepare(const std::string& device, const SerialSettings& settings);
    // Moves what the line has into the buffer, waiting at most `timeout` for it.
    bool Fill(Millis timeout);
    void KeepMode();
    bool HasModemLines();
    bool PeerGone();
    bool Fail(std::string message);

    int fd_ = -1;
    termios mode_{};
    std::string error_;
    std::string buffer_;
    std::string received_;
    char separator_ = '@';
    bool dtr_ = false;
    bool hungUp_ = false;
    bool gone_ = false;
};

// After a transfer program on this end has ended, the other end's program is still finishing:
// it answers the last packet and empties its input as it exits, so anything written to it
// before it is gone is lost. Waits until the line has been quiet for `quiet` (what still
// comes is the transfer's tail and is let go), or for `limit` at most, or until `stop` says
// so. Every side that writes the next request after a transfer settles the line first. A
// receiving program that misses the sender's sign-off gives up on it after about a second and
// a half; the quiet wanted is longer than that.
inline constexpr Millis kSettleQuiet{2000};
inline constexpr Millis kSettleLimit{6000};
void SettleAfterTransfer(SerialPort& port, const std::function<bool()>& stop = {},
                         Millis quiet = kSettleQuiet, Millis limit = kSettleLimit);

// Finds the earliest of the texts in `data`: the index of the text whose end comes first (the
// lower index on a tie) and that end; -1 when none is there. Empty texts are never found.
struct Found {
    int index = -1;
    std::size_t end = 0;
};
Found FindFirst(std::string_view data, const std::vector<std::string_view>& texts);

// The texts of a wait list, each followed by the separator; a last text without one counts.
std::vector<std::string_view> SplitWaitList(std::string_view list, char separator);

}  // namespace platform::serial
