/*
 * Runs modemhost from WB_PROGRAM_DIR as a child whose stdout is a pipe, and reads the "DEVICE "
 * lines it prints. Start spawns the child and waits up to 20 seconds for the first line;
 * NextDevice splits what it reads into lines, keeping any unfinished line in pending_ and skipping
 * lines of other kinds; Stop ends and reaps the child and closes the pipe. pid_ and out_ are -1
 * whenever nothing is held, which lets Stop run twice.
 */
#include "tests/tools/modemhost/modem_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace modemhost::test {

std::string ModemProcess::Start(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string program = std::string(WB_PROGRAM_DIR) + "/modemhost";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A failed spawn leaves pid_ at -1 but out_ still set, so Stop still closes the pipe.
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
    return pid_ > 0 ? NextDevice(std::chrono::seconds(20)) : std::string();
}

std::string ModemProcess::NextDevice(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Complete lines are used up before any more is read.
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.starts_with("DEVICE ")) return line.substr(7);
            continue;
        }
        // The time left is recomputed on each pass, so many small chunks still can't push the wait
        // past `timeout`.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{out_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) return {};
        char chunk[256];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        // End of file (the child has gone) or a read error.
        if (n <= 0) return {};
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

void ModemProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // Resetting makes a later Stop, such as the destructor's after an explicit call, do nothing.
    pid_ = -1;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
}

}  // namespace modemhost::test
