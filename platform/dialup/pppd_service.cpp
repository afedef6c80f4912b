// The pppd service: entries as peers files, dials as pppd children followed through their log.
#include "platform/dialup/pppd_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/dialup/sandbox_wire.h"

extern char** environ;

namespace platform::dialup {
namespace {

namespace fs = std::filesystem;

// One pppd this process started. The table is the process's: a connection outlives the
// service object that dialed it, as the platform's connections do.
struct Running {
    pid_t pid = -1;
    int out = -1;  // pppd's log
    std::string entry;
    std::string interface;
    fs::path auth;
    ConnState state = ConnState::OpenPort;
    int error = 0;
    std::string buffer;
    std::vector<PppdReport> reports;  // not yet handed to the dial's notify routine
};

std::map<Handle, Running>& Dials() {
    static std::map<Handle, Running> dials;
    return dials;
}

Handle NextHandle() {
    static Handle next = 1;
    return next++;
}

bool WriteFile(const fs::path& path, const std::string& text, mode_t mode) {
    const fs::path temp = path.string() + ".new";
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, path, ec);
    if (!ok || ec) fs::remove(temp, ec);
    return ok && !ec;
}

bool MakePrivateFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return !ec && ::chmod(folder.c_str(), 0700) == 0;
}

void Record(Running& dial, PppdReport report) {
    if (dial.state == ConnState::Disconnected) return;
    dial.state = report.error != 0 ? ConnState::Disconnected : report.state;
    dial.error = report.error;
    dial.reports.push_back(report);
}

// The process has ended: the dial's end, when it had not ended already.
void Reap(Running& dial) {
    int status = 0;
    if (dial.pid > 0 && ::waitpid(dial.pid, &status, 0) == dial.pid) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 5;
        const bool wasUp = dial.state == ConnState::Connected;
        Record(dial, {ConnState::Disconnected, wasUp ? kDisconnected : ErrorForExitStatus(code)});
    }
    dial.pid = -1;
    if (dial.out >= 0) ::close(dial.out);
    dial.out = -1;
    std::error_code ec;
    fs::remove(dial.auth, ec);
}

// Reads what pppd has written; false once its log is closed.
bool Drain(Running& dial) {
    if (dial.out < 0) return false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(dial.out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            Reap(dial);
            return false;
        }
        dial.buffer.append(chunk, static_cast<std::size_t>(n));
        std::vector<std::string> lines;
        if (!TakeLines(&dial.buffer, &lines)) dial.buffer.clear();
        for (const std::string& line : lines) {
            if (auto iface = InterfaceOfLogLine(line)) dial.interface = *iface;
            if (auto report = ReportForLogLine(line)) Record(dial, *report);
        }
    }
}

void DrainAll() {
    for (auto& [handle, dial] : Dials())
        Drain(dial);
}

// pppd with its log on a pipe; the child's pid, or -1.
pid_t Spawn(const fs::path& program, const std::vector<std::string>& args, int* out) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    *out = fds[0];
    return pid;
}

}  // namespace

std::unique_ptr<PppdService> PppdService::Open(PppdPaths paths, int* systemError) {
    if (paths.pppd.empty() || paths.chat.empty()) {
        *systemError = ENOENT;
        return nullptr;
    }
    return std::unique_ptr<PppdService>(new PppdService(std::move(paths)));
}

int PppdService::ValidateEntryName(const std::string& name) {
    if (!IsValidEntryName(name)) return kInvalidName;
    std::error_code ec;
    return fs::exists(PeersFile(name), ec) ? kAlreadyExists : kOk;
}

int PppdService::GetEntryProperties(const std::string& name, EntryProperties* out) {
    if (!IsValidEntryName(name)) return kInvalidName;
    std::ifstream in(PeersFile(name), std::ios::binary);
    if (!in) return kCannotFindEntry;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    *out = ParsePeersFile(text);
    return kOk;
}

int PppdService::SetEntryProperties(const std::string& name, const EntryProperties& props) {
    if (!IsValidEntryName(name)) return kInvalidName;
    // The peers file names the script and number, not the password: readable by the user
    // alone all the same.
    if (!MakePrivateFolder(paths_.peersDir)) return kCannotLoadPhonebook;
    if (props.script.empty()) {
        if (!MakePrivateFolder(paths_.chatDir) ||
            !WriteFile(paths_.chatDir / "default.chat", DefaultChatScript(), 0600))
            return kCannotLoadPhonebook;
    }
    return WriteFile(PeersFile(name), PeersFileText(paths_, name, props), 0600)
               ? kOk
               : kCannotLoadPhonebook;
}

int PppdService::GetEntryDialParams(const std::string& name, DialParams* out) {
    EntryProperties props;
    if (const int code = GetEntryProperties(name, &props); code != kOk) return code;
    *out = DialParams{name, props.localPhoneNumber, {}, {}};
    return kOk;
}

int PppdService::DeleteEntry(const std::string& name) {
    if (!IsValidEntryName(name)) return kInvalidName;
    std::error_code ec;
    return fs::remove(PeersFile(name), ec) ? kOk : kCannotFindEntry;
}

int PppdService::Dial(const DialParams& params, DialNotify notify, Handle* handle) {
    EntryProperties props;
    if (const int code = GetEntryProperties(params.entryName, &props); code != kOk) return code;
    if (!MakePrivateFolder(paths_.runDir)) return kServiceNotRunning;
    const Handle h = NextHandle();
    Running dial;
    dial.entry = params.entryName;
    dial.auth = paths_.runDir / (std::to_string(::getpid()) + "-" + std::to_string(h) + ".auth");
    if (!WriteFile(dial.auth, AuthOptionsText(params.user, params.password), 0600))
        return kServiceNotRunning;
    const std::string script =
        props.script.empty() ? (paths_.chatDir / "default.chat").string() : props.script;
    const auto args = PppdArguments(paths_, PeersFile(params.entryName), dial.auth,
                                    ConnectCommand(paths_, script, params.phoneNumber));
    dial.pid = Spawn(paths_.pppd, args, &dial.out);
    if (dial.pid < 0) {
        std::error_code ec;
        fs::remove(dial.auth, ec);
        return kServiceNotRunning;
    }
    dial.reports.push_back({ConnState::OpenPort, 0});
    Dials()[h] = std::move(dial);
    notify_[h] = std::move(notify);
    *handle = h;
    return kOk;
}

int PppdService::GetConnectStatus(Handle handle, ConnectionStatus* out) {
    auto it = Dials().find(handle);
    if (it == Dials().end()) return kInvalidHandle;
    Running& dial = it->second;
    Drain(dial);
    // The link's interface is the final word on a connection that was up.
    std::error_code ec;
    if (dial.state == ConnState::Connected && !dial.interface.empty() &&
        !fs::exists(fs::path("/sys/class/net") / dial.interface, ec))
        Record(dial, {ConnState::Disconnected, kDisconnected});
    *out = ConnectionStatus{dial.state, dial.error};
    return kOk;
}

int PppdService::EnumConnections(std::vector<Connection>* out) {
    DrainAll();
    out->clear();
    for (const auto& [handle, dial] : Dials())
        out->push_back({handle, dial.entry});
    return kOk;
}

int PppdService::HangUp(Handle handle) {
    notify_.erase(handle);
    auto it = Dials().find(handle);
    if (it == Dials().end()) return kOk;
    Running& dial = it->second;
    if (dial.pid > 0) {
        ::kill(dial.pid, SIGTERM);
        // pppd takes the link down in a moment; one that does not is ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (::waitpid(dial.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(dial.pid, SIGKILL);
                ::waitpid(dial.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        dial.pid = -1;
    }
    Reap(dial);
    Dials().erase(it);
    return kOk;
}

int PppdService::EnumDevices(std::vector<Device>* out) {
    *out = ModemDevicesIn(paths_);
    return kOk;
}

std::optional<std::string> PppdService::ErrorText(int code) {
    return ServiceErrorText(code);
}

void PppdService::Poll(int timeoutMs) {
    auto deliver = [this] {
        bool any = false;
        for (auto& [handle, dial] : Dials()) {
            auto it = notify_.find(handle);
            if (it == notify_.end()) continue;
            std::vector<PppdReport> reports;
            reports.swap(dial.reports);
            const DialNotify notify = it->second;
            for (const PppdReport& report : reports) {
                any = true;
                notify(report.state, report.error);
            }
        }
        return any;
    };
    if (deliver()) return;
    std::vector<pollfd> fds;
    for (const auto& [handle, dial] : Dials())
        if (dial.out >= 0 && notify_.count(handle)) fds.push_back({dial.out, POLLIN, 0});
    if (fds.empty()) return;
    if (::poll(fds.data(), fds.size(), timeoutMs) > 0) DrainAll();
    deliver();
}

}  // namespace platform::dialup
