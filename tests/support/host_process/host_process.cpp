/*
 * Starts helper programs with their standard output on a pipe. HostProcess runs one in the
 * background and reads its first line; Start then requires the line "PORT n" and keeps n. Stop
 * sends SIGTERM, reaps the program and closes the pipe, and the destructor calls Stop, so a failed
 * start is cleaned up as well. RunProgram reads a program's output to end of file, then reaps it
 * and returns its exit code.
 */
#include "tests/support/host_process/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace wbtest {
namespace {

// Caps every poll in StartUntil, so a program that never prints makes the start fail instead of
// hanging the test.
constexpr int kWaitMs = 20000;

bool WaitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, kWaitMs) > 0;
}

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Returns the child's pid and puts the pipe's read end in out_fd; on any failure it returns -1 and
// both pipe ends are closed.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int* out_fd) {
    // Both ends close on exec: the child keeps only its standard output (the dup), so the
    // reader sees the end as soon as the program and what it left behind hold no copy.
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    auto argv = Argv(program, args);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (pid < 0) {
        ::close(pipe_fds[0]);
        return -1;
    }
    *out_fd = pipe_fds[0];
    return pid;
}

}  // namespace

bool HostProcess::StartUntil(const std::string& program, const std::vector<std::string>& args,
                             const std::string& prefix) {
    pid_ = Spawn(program, args, &out_);
    if (pid_ < 0) return false;
    std::string line;
    // Reads 64-byte chunks until a newline appears, so anything that arrived after the newline in
    // the same chunk is kept in firstLine_ too.
    while (line.find('\n') == std::string::npos) {
        if (!WaitFor(out_, POLLIN)) return false;
        char buf[64];
        const ssize_t got = ::read(out_, buf, sizeof buf);
        if (got <= 0) return false;
        line.append(buf, static_cast<std::size_t>(got));
    }
    if (!line.starts_with(prefix)) return false;
    firstLine_ = line;
    return true;
}

bool HostProcess::Start(const std::string& program, const std::vector<std::string>& args) {
    if (!StartUntil(program, args, "PORT ")) return false;
    // Skips the five characters of "PORT ": "PORT 5433\n" gives 5433, and a line without a number
    // gives 0 and so false.
    port_ = std::atoi(firstLine_.c_str() + 5);
    return port_ > 0;
}

void HostProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (out_ >= 0) ::close(out_);
    out_ = -1;
}

HostProcess::~HostProcess() {
    Stop();
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* output) {
    int out = -1;
    const pid_t pid = Spawn(program, args, &out);
    if (pid < 0) return -1;
    std::string text;
    char buf[256];
    ssize_t got;
    // Blocks until every holder of the write end closes it, so a descendant that keeps standard
    // output open also keeps this waiting.
    while ((got = ::read(out, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(got));
    ::close(out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output) *output = text;
    // A program ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string EdihostProgram() {
    return std::string(WB_PROGRAM_DIR) + "/edihost";
}

std::string DialuphostProgram() {
    return std::string(WB_PROGRAM_DIR) + "/dialuphost";
}

}  // namespace wbtest
