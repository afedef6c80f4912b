/*
 * Drives a serial line opened raw through a non-blocking descriptor. Open or Adopt hands the
 * descriptor to Prepare, which sets raw mode and keeps it in mode_ so KeepMode can put it back
 * before each Write, Wait, Pause and Read. Received bytes collect in buffer_ through Fill; Wait
 * cuts the first matching text out of it, Read empties it and Pause only adds to it. Waits are
 * split into slices of at most kSlice so a pump can run, and cancel, between them. A line found
 * hung up or in error sets gone_, after which Fill reads nothing.
 */
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::serial {
namespace {

using Clock = std::chrono::steady_clock;

// Maps a speed in bits per second to its termios code; parsed settings hold only speeds of this
// same list, and any other value falls back to B9600.
speed_t SpeedCode(int speed) {
    static constexpr std::pair<int, speed_t> kCodes[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},
        {150, B150},       {200, B200},       {300, B300},       {600, B600},
        {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
        {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& [value, code] : kCodes) {
        if (value == speed) return code;
    }
    return B9600;
}

tcflag_t SizeBits(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

// Raw bytes in both directions, no flow control, the modem's carrier not required to open
// or read (it is read through the modem lines instead), DTR dropped when the line closes.
termios RawMode(termios mode, const SerialSettings& settings) {
    // cfmakeraw clears echo, canonical input and signal keys; the framing bits are then cleared
    // together so that none left from the descriptor's old mode combine with the new ones.
    cfmakeraw(&mode);
    mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    mode.c_cflag |= SizeBits(settings.dataBits) | CREAD | CLOCAL | HUPCL;
    if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
    using Parity = SerialSettings::Parity;
    if (settings.parity != Parity::None) mode.c_cflag |= PARENB;
    // Mark parity is PARENB with PARODD and CMSPAR, space parity PARENB with CMSPAR alone: with
    // CMSPAR the parity bit is fixed and PARODD chooses its value.
    if (settings.parity == Parity::Odd || settings.parity == Parity::Mark) {
        mode.c_cflag |= PARODD;
    }
    if (settings.parity == Parity::Mark || settings.parity == Parity::Space) {
        mode.c_cflag |= CMSPAR;
    }
    mode.c_iflag &= ~(IXON | IXOFF | IXANY);
    // A transfer program that turns output processing back on inherits these: with them
    // clear, nothing of ours or of a tool's is rewritten on the line (CR LF stays CR LF).
    mode.c_oflag &= ~(ONLCR | OCRNL | ONOCR | ONLRET);
    // VMIN 1 with VTIME 0 makes a blocking read return once one byte is there; this descriptor is
    // non-blocking, so it matters only to a reader that uses the line in blocking mode.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, SpeedCode(settings.speed));
    cfsetospeed(&mode, SpeedCode(settings.speed));
    return mode;
}

// Time left until the deadline, held between 0 and the slice: with 1200 ms left and a 500 ms slice
// it gives 500, past the deadline 0, so poll never waits beyond either.
int PollMillis(Clock::time_point deadline, Millis slice) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    return static_cast<int>(std::clamp(left, Millis{0}, slice).count());
}

}  // namespace

// "OK@ERROR@" gives "OK" and "ERROR": the trailing separator leaves an empty rest, which ends the
// loop. "OK@@ERROR" yields an empty text between, which FindFirst skips.
std::vector<std::string_view> SplitWaitList(std::string_view list, char separator) {
    std::vector<std::string_view> texts;
    while (!list.empty()) {
        std::size_t end = list.find(separator);
        texts.push_back(list.substr(0, end));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return texts;
}

// Picks the text whose end comes first: in "xxERRORyOK" with texts "OK" and "ERROR", ERROR ends at
// 7 and OK at 10, so index 1 wins with end 7.
Found FindFirst(std::string_view data, const std::vector<std::string_view>& texts) {
    Found best;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        std::size_t at = data.find(texts[i]);
        if (at == std::string_view::npos) continue;
        std::size_t end = at + texts[i].size();
        // The strict comparison keeps the lower index when two texts end at the same byte.
        if (best.index < 0 || end < best.end) best = {static_cast<int>(i), end};
    }
    return best;
}

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::Fail(std::string message) {
    error_ = std::move(message);
    Close();
    return false;
}

bool SerialPort::Open(const std::string& device, std::string_view settings) {
    Close();
    error_.clear();
    std::optional<SerialSettings> parsed = ParseSerialSettings(settings);
    if (!parsed) return Fail("bad line settings \"" + std::string(settings) + "\"");
    // O_NONBLOCK lets the open return without carrier and makes every read and write below return
    // at once; O_CLOEXEC closes the descriptor across exec.
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return Fail(device + ": " + std::strerror(errno));
    return Prepare(device, *parsed);
}

bool SerialPort::Adopt(int fd, std::string_view settings) {
    Close();
    error_.clear();
    // fd_ is taken before anything is checked so that Fail closes the descriptor on every failure
    // path.
    fd_ = fd;
    std::optional<SerialSettings> parsed = ParseSerialSettings(settings);
    if (!parsed) return Fail("bad line settings \"" + std::string(settings) + "\"");
    if (fd_ < 0) return Fail("no descriptor to adopt");
    int flags = ::fcntl(fd_, F_GETFL);
    // The status flags are added to rather than replaced; non-blocking is needed because Fill and
    // Write loop until EAGAIN.
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(fd_, F_SETFD, FD_CLOEXEC) != 0)
        return Fail(std::string("descriptor: ") + std::strerror(errno));
    return Prepare("descriptor " + std::to_string(fd), *parsed);
}

bool SerialPort::Prepare(const std::string& device, const SerialSettings& settings) {
    termios mode{};
    if (::tcgetattr(fd_, &mode) != 0) return Fail(device + " is not a terminal line");
    // The line's current mode is the starting point, so fields RawMode does not set, such as the
    // other control characters, stay as they were.
    mode_ = RawMode(mode, settings);
    if (::tcsetattr(fd_, TCSANOW, &mode_) != 0) return Fail(device + ": " + std::strerror(errno));
    // State of a previous line is dropped; SetDtr then raises DTR, which also clears hungUp_.
    buffer_.clear();
    received_.clear();
    hungUp_ = false;
    gone_ = false;
    SetDtr(true);
    return true;
}

void SerialPort::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    dtr_ = false;
    buffer_.clear();
}

bool SerialPort::RestoreMode() {
    return fd_ >= 0 && ::tcsetattr(fd_, TCSANOW, &mode_) == 0;
}

// Both ends of a pseudo-terminal share one mode, and gkermit run on the other end (the sandbox
// modem's host) sets it cooked when it exits, after our own transfer put it back; so each use
// of the line checks it first.
void SerialPort::KeepMode() {
    termios now{};
    if (fd_ < 0 || ::tcgetattr(fd_, &now) != 0) return;
    // Only the flag words are compared; when they differ the whole saved mode is written back.
    if (now.c_lflag != mode_.c_lflag || now.c_iflag != mode_.c_iflag ||
        now.c_oflag != mode_.c_oflag) {
        ::tcsetattr(fd_, TCSANOW, &mode_);
    }
}

bool SerialPort::PeerGone() {
    if (fd_ < 0) return true;
    if (!gone_) {
        pollfd watch{fd_, 0, 0};
        // Poll reports POLLHUP and POLLERR even with no events asked; once seen, gone_ stays set
        // until Prepare clears it, so later calls skip the poll.
        gone_ = ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR)) != 0;
    }
    return gone_;
}

bool SerialPort::Fill(Millis timeout) {
    if (fd_ < 0 || gone_) return false;
    pollfd watch{fd_, POLLIN, 0};
    // Nothing readable within the timeout returns false and leaves gone_ as it was.
    if (::poll(&watch, 1, static_cast<int>(timeout.count())) <= 0) return false;
    bool got = false;
    char chunk[4096];
    // Reads in 4096-byte chunks until the non-blocking descriptor is empty, so one call takes
    // everything already there.
    for (;;) {
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A pseudo-terminal whose other end closed reads as an error; a tty at its end as 0.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) gone_ = true;
        break;
    }
    // Only the newest kBufferSize bytes are kept: with 16000 buffered and 1000 read, the first 616
    // are dropped.
    if (buffer_.size() > kBufferSize) buffer_.erase(0, buffer_.size() - kBufferSize);
    return got;
}

bool SerialPort::Write(std::string_view bytes, Millis timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    KeepMode();
    // A partial write moves the view on; EAGAIN waits for room in slices until the deadline, any
    // other error fails at once, and bytes written before a failure stay on the line.
    while (!bytes.empty() && fd_ >= 0) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (Clock::now() >= deadline) return false;
        pollfd watch{fd_, POLLOUT, 0};
        ::poll(&watch, 1, PollMillis(deadline, kSlice));
    }
    return bytes.empty();
}

int SerialPort::Wait(std::string_view list, Millis timeout, const Pump& pump) {
    std::vector<std::string_view> texts = SplitWaitList(list, separator_);
    Clock::time_point deadline = Clock::now() + timeout;
    KeepMode();
    for (;;) {
        Found found = FindFirst(buffer_, texts);
        if (found.index >= 0) {
            // Only what came up to the end of the found text is consumed; anything after it stays
            // for the next wait or read.
            received_ = buffer_.substr(0, found.end);
            buffer_.erase(0, found.end);
            return found.index;
        }
        // The deadline is checked after a search, so a zero timeout still finds a text already
        // buffered.
        if (Clock::now() >= deadline || gone_ || fd_ < 0) break;
        Fill(Millis{PollMillis(deadline, kSlice)});
        if (pump && !pump()) break;
    }
    // On failure nothing is consumed: received_ is a copy of the whole buffer.
    received_ = buffer_;
    return -1;
}

bool SerialPort::Pause(Millis duration, const Pump& pump) {
    Clock::time_point deadline = Clock::now() + duration;
    KeepMode();
    while (Clock::now() < deadline) {
        if (gone_ || fd_ < 0) {
            // Nothing can arrive any more; the time still has to pass, in the pump's slices.
            pollfd none{-1, 0, 0};
            ::poll(&none, 1, PollMillis(deadline, kSlice));
        } else {
            Fill(Millis{PollMillis(deadline, kSlice)});
        }
        if (pump && !pump()) return false;
    }
    return true;
}

std::string SerialPort::Read(Millis timeout) {
    KeepMode();
    // With bytes already buffered it only takes what the line holds now instead of waiting, so
    // data already here is never delayed.
    Fill(buffer_.empty() ? timeout : Millis{0});
    return std::exchange(buffer_, {});
}

void SerialPort::ClearInput() {
    // TCIFLUSH drops what the kernel received but nobody has read yet; the port's own buffer goes
    // too.
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
    buffer_.clear();
}

// Write() hands every byte to the line before it returns, so there is never output of ours
// waiting here: what the line still holds comes from earlier writes and must still go out.
void SerialPort::ClearOutput() {}

bool SerialPort::HasModemLines() {
    int bits = 0;
    // A line whose TIOCMGET fails, such as a pseudo-terminal, counts as having no modem lines.
    return fd_ >= 0 && ::ioctl(fd_, TIOCMGET, &bits) == 0;
}

ModemSignals SerialPort::Signals() {
    ModemSignals signals;
    if (fd_ < 0) return signals;
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) == 0) {
        signals.carrier = (bits & TIOCM_CD) != 0;
        signals.dtr = (bits & TIOCM_DTR) != 0;
    } else {
        signals.carrier = !PeerGone();
        signals.dtr = dtr_;
    }
    // Held needs carrier and no HangUp since DTR was last raised.
    signals.held = signals.carrier && !hungUp_;
    return signals;
}

void SerialPort::SetDtr(bool on) {
    if (fd_ < 0) return;
    int bit = TIOCM_DTR;
    // Without modem lines only dtr_ records the change.
    if (HasModemLines()) ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
    dtr_ = on;
    if (on) hungUp_ = false;
}

void SerialPort::HangUp() {
    SetDtr(false);
    hungUp_ = true;
}

void SettleAfterTransfer(SerialPort& port, const std::function<bool()>& stop, Millis quiet,
                         Millis limit) {
    using Clock = std::chrono::steady_clock;
    constexpr Millis kSlice{100};
    const Clock::time_point end = Clock::now() + limit;
    Clock::time_point quietSince = Clock::now();
    // Each arriving byte restarts the quiet time; the loop ends after `quiet` with nothing or when
    // `limit` has passed. With the defaults, bytes at 0.5 s and 1.2 s then silence end it at 3.2
    // s.
    while (Clock::now() - quietSince < quiet && Clock::now() < end) {
        const Clock::time_point start = Clock::now();
        if (!port.Read(kSlice).empty())
            quietSince = Clock::now();
        else if (Clock::now() - start < kSlice / 2)
            port.Pause(kSlice);  // a line that is gone answers at once
        // stop is asked after every slice and ends the wait at once.
        if (stop && stop()) return;
    }
}

}  // namespace platform::serial
