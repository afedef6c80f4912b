#pragma once
// The staged sandbox modem as a child process: its "DEVICE <path>" lines on a pipe, one when
// it starts and one whenever it makes its line anew.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace modemhost::test {

class ModemProcess {
public:
    ModemProcess() = default;
    ModemProcess(const ModemProcess&) = delete;
    ModemProcess& operator=(const ModemProcess&) = delete;
    ~ModemProcess() { Stop(); }

    // Starts the program and waits for its first line; the device path, or empty.
    std::string Start(const std::vector<std::string>& args);
    // The next device the program announces, waiting at most `timeout`; empty when none came.
    std::string NextDevice(std::chrono::milliseconds timeout);
    void Stop();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace modemhost::test
