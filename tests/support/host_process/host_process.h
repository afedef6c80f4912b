#pragma once
// Child processes for tests and benchmarks: a host program started in the background that
// announces its port with a "PORT n" line, and a program run to its end.

#include <sys/types.h>

#include <string>
#include <vector>

namespace wbtest {

class HostProcess {
public:
    HostProcess() = default;
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;
    ~HostProcess();

    // Starts the program with the arguments and waits (at most 20 s) for "PORT n".
    bool Start(const std::string& program, const std::vector<std::string>& args);
    // Starts the program and waits (at most 20 s) for its first line, which must begin with
    // the prefix (a host on a local socket announces it so).
    bool StartUntil(const std::string& program, const std::vector<std::string>& args,
                    const std::string& prefix);
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Ends the program with SIGTERM and reaps it; harmless when nothing runs.
    void Stop();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string firstLine_;
};

// Runs a program to its end; its exit code (-1 when it could not start or did not exit
// normally) and standard output.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* output = nullptr);

// The staged sandbox EDI host of this build.
std::string EdihostProgram();
// The staged sandbox dial-up service of this build.
std::string DialuphostProgram();

}  // namespace wbtest
