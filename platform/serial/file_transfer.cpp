#include "platform/serial/file_transfer.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

// Newer kernels know this right; older headers do not name it.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace platform::serial {
namespace fs = std::filesystem;
namespace {

// Received files wait in a folder of this name and the receiving process's id until the
// transfer has ended well.
constexpr std::string_view kStagingPrefix = ".receiving-";

// A receive cut short by the end of its process leaves its staging folder behind; the next
// receive into the folder drops the half files of every process that is gone.
void RemoveStaleStaging(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kStagingPrefix)) continue;
        const std::string id = name.substr(kStagingPrefix.size());
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(id));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), error);
    }
}

constexpr std::size_t kDiagnosticKeep = 4096;
constexpr Millis kDrainEvery{20};
constexpr int kDiagnosticPipeSize = 1 << 18;

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Which package brings a transfer program, for the message when it is missing.
const char* PackageOf(std::string_view program) {
    return program == "gkermit" ? "gkermit" : "lrzsz";
}

std::vector<std::string> SendArguments(Protocol protocol, const std::string& name) {
    if (protocol == Protocol::Zmodem) return {"sz", "-vv", "-b", name};
    // -P keeps the name as it is; gkermit would otherwise lower-case it on the way.
    return {"gkermit", "-i", "-q", "-P", "-s", name};
}

// The sender names the files. rz runs in its restricted mode; gkermit follows a "../" in a
// name with or without its name conversion, so -P keeps names as sent (the conversion would
// lower-case a name in capitals) and the confinement below keeps files in the folder.
std::vector<std::string> ReceiveArguments(Protocol protocol) {
    if (protocol == Protocol::Zmodem) return {"rz", "-vv", "-b", "-R"};
    return {"gkermit", "-i", "-q", "-P", "-r"};
}

// A Landlock rule set that lets a receiving program create and write files under `folder`
// only (and write to devices it may open, such as /dev/null): a sender's name such as
// "../../x" cannot place a file elsewhere, which gkermit would otherwise do. -1 where the
// kernel offers no Landlock; the receive then runs unconfined.
int WriteConfinement(const fs::path& folder) {
    long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return -1;
    __u64 writing = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                    LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                    LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                    LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) writing |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) writing |= LANDLOCK_ACCESS_FS_TRUNCATE;
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = writing;
    int rules =
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (rules < 0) return -1;
    auto allow = [rules](const char* path, __u64 access) {
        landlock_path_beneath_attr rule{};
        rule.allowed_access = access;
        rule.parent_fd = ::open(path, O_PATH | O_CLOEXEC);
        if (rule.parent_fd < 0) return false;
        bool added =
            ::syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
        ::close(rule.parent_fd);
        return added;
    };
    if (!allow(folder.c_str(), writing)) {
        ::close(rules);
        return -1;
    }
    allow("/dev", LANDLOCK_ACCESS_FS_WRITE_FILE);
    return rules;
}

// The child's side of the start: the line as standard input and output, diagnostics into the
// pipe, nothing else inherited, and its end tied to ours (to the thread that started it,
// which is the window's thread: there are no others). Only async-signal-safe calls here.
[[noreturn]] void RunChild(pid_t parent, const char* folder, int line, int diagnostics,
                           int confinement, const char* program, char* const* argv) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) _exit(127);
    if (::chdir(folder) != 0) _exit(127);
    if (::dup2(line, 0) < 0 || ::dup2(line, 1) < 0 || ::dup2(diagnostics, 2) < 0) _exit(127);
    if (confinement >= 0 && (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                             ::syscall(SYS_landlock_restrict_self, confinement, 0) != 0)) {
        _exit(127);
    }
    ::close_range(3, ~0U, 0);
    ::execv(program, argv);
    _exit(127);
}

std::uint64_t FileSize(const fs::path& path) {
    std::error_code error;
    std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// The position the child has reached in one of its descriptors.
std::optional<std::uint64_t> DescriptorPosition(pid_t child, int fd) {
    std::ifstream info("/proc/" + std::to_string(child) + "/fdinfo/" + std::to_string(fd));
    std::string key;
    std::uint64_t position = 0;
    while (info >> key) {
        if (key == "pos:" && info >> position) return position;
    }
    return std::nullopt;
}

// The child's descriptor open on `file`, or -1.
int DescriptorOf(pid_t child, const fs::path& file) {
    std::error_code error;
    fs::path folder = "/proc/" + std::to_string(child) + "/fd";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == file) {
            return std::atoi(entry.path().filename().c_str());
        }
    }
    return -1;
}

struct Counter {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

// The last "<label> N/ M" that sz or rz printed with -vv ("Bytes Sent:", "Bytes received:").
std::optional<Counter> LastCounter(const std::string& text, std::string_view label) {
    std::size_t at = text.rfind(label);
    if (at == std::string::npos) return std::nullopt;
    unsigned long long done = 0;
    unsigned long long total = 0;
    int read = std::sscanf(text.c_str() + at + label.size(), " %llu/ %llu", &done, &total);
    if (read < 1) return std::nullopt;
    return Counter{done, read == 2 ? total : 0};
}

// Whether rz has every byte of the file it announced.
bool ZmodemFileComplete(const std::string& text) {
    std::optional<Counter> counter = LastCounter(text, "Bytes received:");
    return counter && counter->total > 0 && counter->done == counter->total;
}

}  // namespace

std::optional<Protocol> ProtocolNamed(std::string_view name) {
    if (SameName(name, "Zmodem")) return Protocol::Zmodem;
    if (SameName(name, "Kermit")) return Protocol::Kermit;
    return std::nullopt;
}

std::string FindProgram(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        std::string candidate = (folder.empty() ? "." : folder) + "/" + std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return {};
}

FileTransfer::~FileTransfer() {
    if (Running()) End(kTransferCancelled);
}

bool FileTransfer::Refuse(int state, std::string message) {
    progress_.state = state;
    message_ = std::move(message);
    return false;
}

bool FileTransfer::StartSend(SerialPort& port, Protocol protocol, const fs::path& file,
                             const TransferLimits& limits) {
    if (Running()) return false;  // the running transfer's state stays as it is
    std::error_code error;
    fs::path full = fs::canonical(file, error);
    if (error || !fs::is_regular_file(full, error)) {
        return Refuse(kTransferFailed, "no file to send: " + file.string());
    }
    sending_ = true;
    file_ = full;
    progress_.fileSize = FileSize(full);
    return Start(port, protocol, limits, SendArguments(protocol, full.filename().string()),
                 full.parent_path());
}

bool FileTransfer::StartReceive(SerialPort& port, Protocol protocol, const fs::path& folder,
                                const TransferLimits& limits) {
    if (Running()) return false;  // the running transfer's state stays as it is
    std::error_code error;
    folder_ = fs::absolute(folder, error);
    RemoveStaleStaging(folder_);
    staging_ = folder_ / (std::string(kStagingPrefix) + std::to_string(::getpid()));
    fs::remove_all(staging_, error);
    if (!fs::is_directory(folder_, error) || !fs::create_directory(staging_, error)) {
        return Refuse(kTransferFailed, "cannot receive into " + folder.string());
    }
    sending_ = false;
    progress_.fileSize = 0;
    if (Start(port, protocol, limits, ReceiveArguments(protocol), staging_)) return true;
    fs::remove_all(staging_, error);
    return false;
}

bool FileTransfer::Start(SerialPort& port, Protocol protocol, const TransferLimits& limits,
                         std::vector<std::string> arguments, const fs::path& folder) {
    received_.clear();
    diagnosticText_.clear();
    progress_.bytes = 0;
    std::string program = FindProgram(arguments[0]);
    if (program.empty()) {
        return Refuse(kTransferNoProgram, "The transfer program " + arguments[0] +
                                              " is missing: install the package " +
                                              PackageOf(arguments[0]) + ".");
    }
    if (!port.IsOpen()) return Refuse(kTransferFailed, "the line is not open");
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return Refuse(kTransferFailed, std::strerror(errno));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string where = folder.string();
    // What the port already took from the line is of no use to the program; what the line
    // still holds may be the other side's first packet, so it stays.
    port.DropBuffered();
    // The programs expect a blocking line; the flag belongs to the open line, which the
    // child shares, so it is cleared for the transfer and set again after it.
    portFlags_ = ::fcntl(port.Descriptor(), F_GETFL);
    ::fcntl(port.Descriptor(), F_SETFL, portFlags_ & ~O_NONBLOCK);
    int confinement = sending_ ? -1 : WriteConfinement(folder);
    pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child == 0) {
        RunChild(parent, where.c_str(), port.Descriptor(), pipeFds[1], confinement, program.c_str(),
                 argv.data());
    }
    ::close(pipeFds[1]);
    if (confinement >= 0) ::close(confinement);
    port_ = &port;
    if (child < 0) {
        ::close(pipeFds[0]);
        ::fcntl(port.Descriptor(), F_SETFL, portFlags_);
        return Refuse(kTransferFailed, std::strerror(errno));
    }
    child_ = lastChild_ = child;
    diagnostics_ = pipeFds[0];
    ::fcntl(diagnostics_, F_SETPIPE_SZ, kDiagnosticPipeSize);
    lastDrain_ = Clock::now();
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    protocol_ = protocol;
    limits_ = limits;
    fileFd_ = -1;
    carrierAtStart_ = port.Signals().carrier;
    lastMove_ = Clock::now();
    pace_ = platform::clock::TransferPace(limits.lowSpeedBytes, limits.lowSpeedSeconds);
    pace_.Begin(lastMove_, sending_ ? progress_.fileSize : 0);
    progress_.state = kTransferRunning;
    message_.clear();
    return true;
}

void FileTransfer::ReadDiagnostics() {
    char chunk[1024];
    ssize_t n = 0;
    while ((n = ::read(diagnostics_, chunk, sizeof chunk)) > 0) {
        diagnosticText_.append(chunk, static_cast<std::size_t>(n));
    }
    if (diagnosticText_.size() > kDiagnosticKeep) {
        diagnosticText_.erase(0, diagnosticText_.size() - kDiagnosticKeep);
    }
}

void FileTransfer::MeasureBytes() {
    std::uint64_t bytes = progress_.bytes;
    if (sending_ && protocol_ == Protocol::Zmodem) {
        // sz maps the file instead of reading it, so only its own counter tells.
        std::optional<Counter> counter = LastCounter(diagnosticText_, "Bytes Sent:");
        if (counter) bytes = counter->done;
    } else if (sending_) {
        if (fileFd_ < 0) fileFd_ = DescriptorOf(child_, file_);
        if (fileFd_ >= 0) bytes = DescriptorPosition(child_, fileFd_).value_or(bytes);
    } else {
        std::error_code error;
        std::uint64_t sum = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(staging_, error)) {
            std::error_code ignored;
            if (entry.is_regular_file(ignored)) sum += FileSize(entry.path());
        }
        bytes = sum;
    }
    if (bytes != progress_.bytes) lastMove_ = Clock::now();
    if (bytes > progress_.bytes) pace_.Moved(bytes - progress_.bytes);
    progress_.bytes = bytes;
}

bool FileTransfer::ZmodemTailOver() const {
    return !sending_ && protocol_ == Protocol::Zmodem && ZmodemFileComplete(diagnosticText_) &&
           Clock::now() - lastMove_ >= limits_.zmodemTail;
}

bool FileTransfer::LineLost() {
    return port_->Signals().carrier == false && carrierAtStart_;
}

TransferProgress FileTransfer::Step(Millis slice) {
    if (!Running()) return progress_;
    Clock::time_point now = Clock::now();
    Clock::time_point silenceEnd = lastMove_ + limits_.silence;
    // sz and rz print a counter line for every block; waking for each would cost the
    // transfer more than the counters are worth, so their output is read at most every
    // kDrainEvery (the pipe holds far more than that much of it).
    Clock::time_point drainAt = lastDrain_ + kDrainEvery;
    Clock::time_point wakeAt = std::min({silenceEnd, now + slice, std::max(drainAt, now)});
    auto left = std::chrono::duration_cast<Millis>(wakeAt - now);
    // Wakes on the child's end, its output when due and the line hanging up (a negative
    // descriptor, where the kernel offers no process descriptor, is skipped by poll).
    pollfd watch[3] = {{pidFd_, POLLIN, 0},
                       {now >= drainAt ? diagnostics_ : -1, POLLIN, 0},
                       {port_->Descriptor(), 0, 0}};
    ::poll(watch, 3, static_cast<int>(std::max(left, Millis{0}).count()));
    ReadDiagnostics();
    lastDrain_ = Clock::now();
    MeasureBytes();
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        bool well = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        Finish(well ? kTransferDone : LineLost() ? kTransferCarrierLost : kTransferFailed);
    } else if (LineLost()) {
        End(kTransferCarrierLost);
    } else if (ZmodemTailOver()) {
        // Every byte is in and only the sender's sign-off is missing. Killing rz outright
        // keeps its cancel sequence off a line the script goes on using.
        ::kill(child_, SIGKILL);
        ::waitpid(child_, &status, 0);
        child_ = -1;
        Finish(kTransferDone);
    } else if (Clock::now() >= silenceEnd) {
        End(kTransferSilent);
    } else if (pace_.TooSlow(Clock::now())) {
        End(kTransferTooSlow);
    }
    return progress_;
}

TransferProgress FileTransfer::Run(const std::function<bool(const TransferProgress&)>& report) {
    while (Running()) {
        Step();
        if (report && !report(progress_) && Running()) Abort();
    }
    return progress_;
}

void FileTransfer::Abort() {
    if (Running()) End(kTransferCancelled);
}

void FileTransfer::End(int state) {
    ::kill(child_, SIGTERM);
    pollfd watch{pidFd_, POLLIN, 0};
    if (pidFd_ >= 0) ::poll(&watch, 1, static_cast<int>(limits_.endGrace.count()));
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) != child_) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, &status, 0);
    }
    child_ = -1;
    Finish(state);
}

void FileTransfer::Finish(int state) {
    ReadDiagnostics();
    ::close(diagnostics_);
    if (pidFd_ >= 0) ::close(pidFd_);
    diagnostics_ = pidFd_ = -1;
    // The programs may leave the line in another mode (gkermit leaves it cooked, with echo
    // and line-end translation); the script that goes on needs it raw again.
    ::fcntl(port_->Descriptor(), F_SETFL, portFlags_);
    port_->RestoreMode();
    if (sending_ && state == kTransferDone) progress_.bytes = progress_.fileSize;
    if (!sending_) Collect(state == kTransferDone);
    progress_.state = state;
    if (state == kTransferCarrierLost) message_ = "the line's carrier was lost";
    if (state == kTransferSilent) message_ = "nothing moved on the line for too long";
    if (state == kTransferTooSlow) message_ = "the file moved too slowly on the line";
    if (state == kTransferCancelled) message_ = "cancelled";
    if (state == kTransferFailed) message_ = diagnosticText_;
}

// Moves the received plain files into the receive folder when the transfer ended well, and
// drops the staging folder either way.
void FileTransfer::Collect(bool keep) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(staging_, error)) {
        std::error_code ignored;
        if (!keep || !entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
        fs::path target = folder_ / entry.path().filename();
        fs::rename(entry.path(), target, ignored);
        if (!ignored) received_.push_back(target);
    }
    fs::remove_all(staging_, error);
}

}  // namespace platform::serial
