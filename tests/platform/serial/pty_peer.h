#pragma once
// A pseudo-terminal pair for the serial tests: the port under test opens the terminal end by
// name, the test (or a transfer program playing the other side) holds the controlling end.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace serial_test {

struct PtyPair {
    int master = -1;
    std::string name;

    PtyPair() {
        int slave = -1;
        char path[256] = {};
        if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) return;
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        name = path;
        // Only the port's own descriptor is to hold the terminal end open.
        ::close(slave);
    }
    ~PtyPair() { CloseMaster(); }
    void CloseMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    std::string ReadSome(int timeoutMs = 2000) const {
        pollfd watch{master, POLLIN, 0};
        if (::poll(&watch, 1, timeoutMs) <= 0) return {};
        char chunk[4096];
        ssize_t n = ::read(master, chunk, sizeof chunk);
        return n > 0 ? std::string(chunk, static_cast<std::size_t>(n)) : std::string();
    }
};

// A transfer program on the controlling end, started in `folder`; what it writes may go
// elsewhere (`output`) for the test to pass on.
inline pid_t SpawnPeer(const std::vector<std::string>& arguments, int line,
                       const std::filesystem::path& folder, int output = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, line, 0);
    posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : line, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits at most `timeout` for a child of ours to end and reaps it; false when it had not
// ended by then (it is then killed). `status` gets its wait status.
inline bool AwaitChild(pid_t pid, std::chrono::milliseconds timeout, int* status = nullptr) {
    int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd watch{pidFd, POLLIN, 0};
    bool ended = ::poll(&watch, 1, static_cast<int>(timeout.count())) > 0;
    ::close(pidFd);
    if (!ended) ::kill(pid, SIGKILL);
    int ignored = 0;
    ::waitpid(pid, status ? status : &ignored, 0);
    return ended;
}

inline bool ExitedWell(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Ends a peer program whatever it is doing: a sender left on a closed line may spin forever.
inline void StopPeer(pid_t pid) {
    ::kill(pid, SIGKILL);
    AwaitChild(pid, std::chrono::seconds(5));
}

// True when `pid` is no longer a child of ours waiting to be reaped, nor running.
inline bool Reaped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD && ::kill(pid, 0) != 0;
}

inline void WriteRandomFile(const std::filesystem::path& path, std::size_t size) {
    std::mt19937_64 random(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace serial_test
