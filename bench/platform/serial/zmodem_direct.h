#pragma once
// The anchor of the serial transfer benchmarks: "SENDFILE.TMP" sent by sz straight on the
// terminal end of a pseudo-terminal pair in raw mode to rz on the other end, counted until
// the sender has ended; the receiving rz is then stopped (its wait for the sign-off is not
// part of the figure).

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/serial/pty_peer.h"

namespace serial_test {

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

}  // namespace serial_test
