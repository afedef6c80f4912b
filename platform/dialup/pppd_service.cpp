// The pppd service: entries as peers files, dials as pppd children followed through their log
// and, across client processes, through their pid files.
#include "platform/dialup/pppd_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "platform/dialup/sandbox_wire.h"

extern char** environ;

namespace platform::dialup {
namespace {

namespace fs = std::filesystem;

// One pppd of this process: started by it, or taken over from the pid file an earlier client
// process left. The table is the process's: a connection outlives the service object that
// dialed it, as the platform's connections do.
struct Running {
    pid_t pid = -1;
    unsigned long long startTime = 0;  // tells pppd from a later process with its pid
    bool child = true;                 // false when taken over: no log to read, no wait
    int out = -1;                      // pppd's log
    std::string entry;
    std::string interface;
    fs::path auth;         // the auth pipe, while pppd has not opened it
    std::string authText;  // what goes into it
    fs::path pidFile;
    PidRecord saved;  // what the pid file says
    ConnState state = ConnState::OpenPort;
    int error = 0;
    std::string buffer;
    std::vector<PppdReport> reports;  // not yet handed to the dial's notify routine
};

// How long a wait of Poll() may last while pppd has not yet opened its auth pipe: pppd waits
// for us there, so the pipe is looked at often.
constexpr int kAuthSliceMs = 20;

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

void Wipe(std::string& text) {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

// Writes all of text into a pipe whose reader may already be gone, without the signal that
// would end this process then.
bool WriteToPipe(int fd, const std::string& text) {
    sigset_t pipeSignal;
    sigset_t old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    bool ok = true;
    bool broken = false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken = n < 0 && errno == EPIPE;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (broken) {
        const timespec none{};
        ::sigtimedwait(&pipeSignal, nullptr, &none);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

void RemoveAuth(Running& dial) {
    std::error_code ec;
    if (!dial.auth.empty()) fs::remove(dial.auth, ec);
    dial.auth.clear();
    Wipe(dial.authText);
}

// Hands pppd the user and password once it has opened its auth pipe (an open for writing
// succeeds only then), and removes the pipe: pppd reads the options file it opened to its
// end, and nothing else can read them any more.
void FeedAuth(Running& dial) {
    if (dial.auth.empty()) return;
    const int fd = ::open(dial.auth.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;  // pppd has not come to it yet
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    (void)WriteToPipe(fd, dial.authText);
    ::close(fd);
    RemoveAuth(dial);
}

// The pid file follows the dial, so that a later client process knows how far it got.
void SavePidFile(Running& dial) {
    if (dial.pidFile.empty() || dial.pid <= 0) return;
    const PidRecord record{dial.pid, dial.startTime, dial.entry, dial.state, dial.interface};
    if (record.state == dial.saved.state && record.interface == dial.saved.interface &&
        record.pid == dial.saved.pid)
        return;
    if (WriteFile(dial.pidFile, PidFileText(record), 0600)) dial.saved = record;
}

bool StillRuns(const Running& dial) {
    return dial.pid > 0 && ProcessStartTime(dial.pid) == dial.startTime;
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
    if (dial.pid > 0 && dial.child && ::waitpid(dial.pid, &status, 0) == dial.pid) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 5;
        const bool wasUp = dial.state == ConnState::Connected;
        Record(dial, {ConnState::Disconnected, wasUp ? kDisconnected : ErrorForExitStatus(code)});
    } else if (dial.pid > 0 && !dial.child) {
        Record(dial, {ConnState::Disconnected, kDisconnected});
    }
    dial.pid = -1;
    if (dial.out >= 0) ::close(dial.out);
    dial.out = -1;
    RemoveAuth(dial);
    std::error_code ec;
    if (!dial.pidFile.empty()) fs::remove(dial.pidFile, ec);
    dial.pidFile.clear();
}

// Reads what pppd has written; false once its log is closed.
bool Drain(Running& dial) {
    FeedAuth(dial);
    if (!dial.child) {
        // A dial taken over has no log: its process is all there is to watch.
        if (dial.pid > 0 && !StillRuns(dial)) Reap(dial);
        return false;
    }
    if (dial.out < 0) return false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(dial.out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            // pppd that closed its log before it opened its auth pipe would wait there for
            // ever, and the wait for its end with it.
            if (!dial.auth.empty() && dial.pid > 0) ::kill(dial.pid, SIGTERM);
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
        SavePidFile(dial);
    }
}

void DrainAll() {
    for (auto& [handle, dial] : Dials())
        Drain(dial);
}

// Ends pppd: it takes the link down in a moment on SIGTERM; one that does not is killed.
void EndProcess(Running& dial) {
    if (dial.pid <= 0) return;
    if (!dial.child && !StillRuns(dial)) return;  // its pid may be another process's by now
    ::kill(dial.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    auto ended = [&] {
        return dial.child ? ::waitpid(dial.pid, &status, WNOHANG) != 0 : !StillRuns(dial);
    };
    while (!ended()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(dial.pid, SIGKILL);
            if (dial.child) ::waitpid(dial.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The number of the client process a run-folder file belongs to (its name starts with it).
pid_t ClientOf(const std::string& name) {
    const auto number = FieldNumber(name.substr(0, name.find('-')));
    return number && *number > 0 && *number <= 0x7fffffff ? static_cast<pid_t>(*number) : -1;
}

bool ClientRuns(pid_t client) {
    return client > 0 && client != ::getpid() && (::kill(client, 0) == 0 || errno == EPERM);
}

// What the run folder holds beyond this process's dials: the auth pipes and files of clients
// that have ended (a crash leaves them) are removed, as are pid files of dials that have
// ended; a dial whose pppd still runs is taken over. One whose pppd still waits for the auth
// pipe of a client that has ended would wait for ever: it is ended.
void TidyRunFolder(const fs::path& runDir) {
    std::set<fs::path> ours;
    for (const auto& [handle, dial] : Dials()) {
        ours.insert(dial.pidFile);
        ours.insert(dial.auth);
    }
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(runDir, ec))
        if (!ours.count(entry.path())) files.push_back(entry.path());
    // The pid files first: whether a pppd waits for its auth pipe is told by that pipe.
    std::stable_partition(files.begin(), files.end(),
                          [](const fs::path& path) { return path.extension() == ".pid"; });
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        const std::string stem = name.substr(0, name.find('.'));
        const bool clientRuns = ClientRuns(ClientOf(name));
        std::optional<PidRecord> record;
        if (name.ends_with(".pid")) {
            std::ifstream in(path, std::ios::binary);
            record = ParsePidFile(std::string(std::istreambuf_iterator<char>(in), {}));
        }
        if (!record) {
            if (!clientRuns) fs::remove(path, ec);
            continue;
        }
        Running dial;
        dial.pid = record->pid;
        dial.startTime = record->startTime;
        dial.child = false;
        dial.entry = record->entry;
        dial.interface = record->interface;
        dial.state = record->state;
        dial.pidFile = path;
        dial.saved = *record;
        if (!StillRuns(dial)) {
            fs::remove(path, ec);
            continue;
        }
        if (!clientRuns && fs::exists(runDir / (stem + ".auth"), ec)) {
            EndProcess(dial);
            fs::remove(runDir / (stem + ".auth"), ec);
            fs::remove(path, ec);
            continue;
        }
        Dials()[NextHandle()] = std::move(dial);
    }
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
    switch (FindPppdProblem(paths)) {
        case PppdProblem::kNone:
            break;
        case PppdProblem::kNotInGroup:
            *systemError = EACCES;
            return nullptr;
        default:
            *systemError = ENOENT;
            return nullptr;
    }
    TidyRunFolder(paths.runDir);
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
    // The run folder's names start with this process's number: a later process tells what
    // an ended one left behind by it.
    const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(h);
    Running dial;
    dial.entry = params.entryName;
    dial.auth = paths_.runDir / (stem + ".auth");
    std::error_code ec;
    fs::remove(dial.auth, ec);
    if (::mkfifo(dial.auth.c_str(), 0600) != 0) return kServiceNotRunning;
    dial.authText = AuthOptionsText(params.user, params.password);
    const std::string script =
        props.script.empty() ? (paths_.chatDir / "default.chat").string() : props.script;
    const auto args = PppdArguments(paths_, PeersFile(params.entryName), dial.auth,
                                    ConnectCommand(paths_, script, params.phoneNumber));
    dial.pid = Spawn(paths_.pppd, args, &dial.out);
    if (dial.pid < 0) {
        RemoveAuth(dial);
        return kServiceNotRunning;
    }
    dial.startTime = ProcessStartTime(dial.pid).value_or(0);
    dial.pidFile = paths_.runDir / (stem + ".pid");
    SavePidFile(dial);
    FeedAuth(dial);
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
    EndProcess(dial);
    dial.pid = -1;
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
    DrainAll();
    if (deliver()) return;
    std::vector<pollfd> fds;
    bool feeding = false;
    for (const auto& [handle, dial] : Dials()) {
        if (dial.out >= 0 && notify_.count(handle)) fds.push_back({dial.out, POLLIN, 0});
        feeding = feeding || !dial.auth.empty();
    }
    if (fds.empty() && !feeding) return;
    ::poll(fds.data(), fds.size(), feeding ? std::min(timeoutMs, kAuthSliceMs) : timeoutMs);
    DrainAll();
    deliver();
}

}  // namespace platform::dialup
