#include "platform/serial/file_transfer.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/securebits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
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
#include <iterator>
#include <system_error>

// Newer kernels know this right; older headers do not name it.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef MS_NOSYMFOLLOW
#define MS_NOSYMFOLLOW 256
#endif
#ifndef ST_NOSYMFOLLOW
#define ST_NOSYMFOLLOW 0x2000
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
// kernel offers no Landlock, with `lack` saying so for the message of a refused receive.
int LandlockRules(const fs::path& folder, std::string& lack) {
    long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        lack = errno == ENOSYS       ? "Landlock (not built into this kernel)"
               : errno == EOPNOTSUPP ? "Landlock (turned off when the kernel started)"
                                     : "Landlock (" + std::string(std::strerror(errno)) + ")";
        return -1;
    }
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
    if (rules < 0) {
        lack = "Landlock (" + std::string(std::strerror(errno)) + ")";
        return -1;
    }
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
        lack = "Landlock (" + std::string(std::strerror(errno)) + ")";
        ::close(rules);
        return -1;
    }
    allow("/dev", LANDLOCK_ACCESS_FS_WRITE_FILE);
    return rules;
}

// The steps of the child's start that can fail; the child reports which one did.
enum ChildStep : int {
    kStepFolder = 1,
    kStepLine,
    kStepLandlock,
    kStepUnshare,
    kStepGroups,
    kStepUserMap,
    kStepGroupMap,
    kStepPrivate,
    kStepMountList,
    kStepReadOnly,
    kStepBind,
    kStepWritable,
    kStepPrivileges,
    kStepExec,
};

const char* StepName(int step) {
    switch (step) {
        case kStepFolder:
            return "chdir";
        case kStepLine:
            return "dup2";
        case kStepLandlock:
            return "landlock_restrict_self";
        case kStepUnshare:
            return "unshare";
        case kStepGroups:
            return "/proc/self/setgroups";
        case kStepUserMap:
            return "/proc/self/uid_map";
        case kStepGroupMap:
            return "/proc/self/gid_map";
        case kStepPrivate:
            return "private mounts";
        case kStepMountList:
            return "/proc/self/mountinfo";
        case kStepReadOnly:
            return "read-only remount";
        case kStepBind:
            return "bind mount of the folder";
        case kStepWritable:
            return "writable remount of the folder";
        case kStepPrivileges:
            return "dropping privileges";
        case kStepExec:
            return "execv";
    }
    return "start";
}

// Why the child did not start the program. A receive that could not be confined is named as
// such, with what the system lacks for it.
std::string StartFailureText(int step, int error, const std::string& landlockLack) {
    const std::string why = std::string(StepName(step)) + ": " + std::strerror(error);
    if (step == kStepLandlock)
        return "Receiving is refused: Landlock could not confine the receiving program (" + why +
               ").";
    if (step >= kStepUnshare && step <= kStepPrivileges) {
        return "Receiving is refused: the receiving program cannot be kept to its folder, as "
               "this system lacks " +
               landlockLack + " and user and mount namespaces for ordinary users (" + why + ").";
    }
    return why;
}

// What the child needs, all made ready before the fork: the child of a process that may have
// threads makes only async-signal-safe calls, so it allocates nothing.
struct ChildPlan {
    pid_t parent = 0;
    const char* folder = nullptr;
    int line = -1;
    int diagnostics = -1;
    int report = -1;    // where the child writes the step that failed and its errno
    int landlock = -1;  // the rule set to apply, or -1
    bool mountNamespace = false;
    const char* userMap = nullptr;
    const char* groupMap = nullptr;
    char* mountList = nullptr;  // room for /proc/self/mountinfo
    std::size_t mountListRoom = 0;
    int descriptorLimit = 0;
    const char* program = nullptr;
    char* const* argv = nullptr;
};

[[noreturn]] void FailChild(int report, int step) {
    const int failure[2] = {step, errno};
    (void)!::write(report, failure, sizeof failure);
    _exit(127);
}

bool WriteText(const char* path, const char* text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::size_t size = std::strlen(text);
    const bool written = ::write(fd, text, size) == static_cast<ssize_t>(size);
    const int error = errno;
    ::close(fd);
    errno = error;
    return written;
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// mountinfo writes a space, tab, line end or backslash in a path as \ooo.
void Unescape(char* text) {
    char* out = text;
    for (char* in = text; *in; ++in) {
        if (in[0] == '\\' && IsOctal(in[1]) && IsOctal(in[2]) && IsOctal(in[3])) {
            *out++ = static_cast<char>((in[1] - '0') * 64 + (in[2] - '0') * 8 + (in[3] - '0'));
            in += 3;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

// The flags of a mount's options ("rw,nosuid,nodev,relatime") that a remount must repeat:
// in a user namespace the kernel refuses to clear those the mount came with. The atime
// flags stay as they are when a remount names none.
unsigned long KeptFlags(char* options, bool& readOnly) {
    unsigned long flags = 0;
    readOnly = false;
    for (char* option = options; option;) {
        char* comma = std::strchr(option, ',');
        if (comma) *comma = '\0';
        if (std::strcmp(option, "ro") == 0) readOnly = true;
        if (std::strcmp(option, "nosuid") == 0) flags |= MS_NOSUID;
        if (std::strcmp(option, "nodev") == 0) flags |= MS_NODEV;
        if (std::strcmp(option, "noexec") == 0) flags |= MS_NOEXEC;
        if (std::strcmp(option, "nosymfollow") == 0) flags |= MS_NOSYMFOLLOW;
        option = comma ? comma + 1 : nullptr;
    }
    return flags;
}

// Makes every mount of the child's namespace read-only; 0, or the step that failed.
int RemountAllReadOnly(char* list, std::size_t room) {
    int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kStepMountList;
    std::size_t used = 0;
    ssize_t n = 1;
    while (used + 1 < room && (n = ::read(fd, list + used, room - 1 - used)) > 0)
        used += static_cast<std::size_t>(n);
    const int error = errno;
    ::close(fd);
    errno = error;
    if (n < 0) return kStepMountList;
    if (used + 1 >= room) {
        errno = E2BIG;
        return kStepMountList;
    }
    list[used] = '\0';
    for (char* line = list; *line;) {
        char* end = std::strchr(line, '\n');
        char* next = end ? end + 1 : line + std::strlen(line);
        if (end) *end = '\0';
        // Mount id, parent id, device, root, mount point, mount options, ...
        char* fields[6] = {};
        char* at = line;
        for (char*& field : fields) {
            if (!at) break;
            field = at;
            at = std::strchr(at, ' ');
            if (at) *at++ = '\0';
        }
        line = next;
        if (!fields[5]) {
            errno = EINVAL;
            return kStepMountList;
        }
        char* point = fields[4];
        Unescape(point);
        bool readOnly = false;
        const unsigned long kept = KeptFlags(fields[5], readOnly);
        if (readOnly) continue;
        if (::mount(nullptr, point, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) == 0)
            continue;
        // The path leads into a later mount over this one (EINVAL: not the root of a mount),
        // which is read-only in its turn, so this one is out of the program's reach; so is
        // one behind a folder this user may not enter.
        const int refused = errno;
        if (refused == EINVAL) continue;
        int probe = ::open(point, O_PATH | O_CLOEXEC);
        if (probe < 0 && (errno == ENOENT || errno == ENOTDIR || errno == EACCES)) continue;
        if (probe >= 0) ::close(probe);
        errno = refused;
        return kStepReadOnly;
    }
    return 0;
}

// Where the kernel has no Landlock: a user and mount namespace of the child's own, with the
// same user and group ids, in which every mount is read-only except a bind mount of the
// folder over itself. 0, or the step that failed. The program gets no capabilities there,
// not even when root started it, so it cannot make a mount writable again.
int ConfineToFolder(const ChildPlan& plan) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kStepUnshare;
    // Kernels before 3.19 have no setgroups file and need none for the group map.
    if (!WriteText("/proc/self/setgroups", "deny") && errno != ENOENT) return kStepGroups;
    if (!WriteText("/proc/self/uid_map", plan.userMap)) return kStepUserMap;
    if (!WriteText("/proc/self/gid_map", plan.groupMap)) return kStepGroupMap;
    // A mount made elsewhere after this point (a stick plugged in) would come in writable.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kStepPrivate;
    if (int step = RemountAllReadOnly(plan.mountList, plan.mountListRoom)) return step;
    if (::mount(plan.folder, plan.folder, nullptr, MS_BIND, nullptr) != 0) return kStepBind;
    // The new mount is a copy of the now read-only one it sits on.
    struct statfs info {};
    if (::statfs(plan.folder, &info) != 0) return kStepWritable;
    unsigned long kept = 0;
    if (info.f_flags & ST_NOSUID) kept |= MS_NOSUID;
    if (info.f_flags & ST_NODEV) kept |= MS_NODEV;
    if (info.f_flags & ST_NOEXEC) kept |= MS_NOEXEC;
    if (info.f_flags & ST_NOSYMFOLLOW) kept |= MS_NOSYMFOLLOW;
    if (::mount(nullptr, plan.folder, nullptr, MS_REMOUNT | MS_BIND | kept, nullptr) != 0)
        return kStepWritable;
    // The working folder is still the one under the new mount.
    if (::chdir(plan.folder) != 0) return kStepBind;
    if (::prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED) != 0 ||
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return kStepPrivileges;
    }
    return 0;
}

// The child's side of the start: the line as standard input and output, diagnostics into the
// pipe, a receive confined to its folder, nothing else inherited, and its end tied to ours
// (to the thread that started it, which is the window's thread: there are no others). A step
// that fails is reported on plan.report, which otherwise closes as the program starts.
[[noreturn]] void RunChild(const ChildPlan& plan) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != plan.parent) _exit(127);
    int report = plan.report;
    if (::chdir(plan.folder) != 0) FailChild(report, kStepFolder);
    if (::dup2(plan.line, 0) < 0 || ::dup2(plan.line, 1) < 0 || ::dup2(plan.diagnostics, 2) < 0)
        FailChild(report, kStepLine);
    if (plan.landlock >= 0 && (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                               ::syscall(SYS_landlock_restrict_self, plan.landlock, 0) != 0)) {
        FailChild(report, kStepLandlock);
    }
    if (plan.mountNamespace) {
        if (int step = ConfineToFolder(plan)) FailChild(report, step);
    }
    if (report != 3 && ::dup3(report, 3, O_CLOEXEC) < 0) FailChild(report, kStepLine);
    report = 3;
    if (::close_range(4, ~0U, 0) != 0) {
        // Kernels before 5.9 have no close_range.
        for (int fd = 4; fd < plan.descriptorLimit; ++fd)
            ::close(fd);
    }
    ::execv(plan.program, plan.argv);
    FailChild(report, kStepExec);
}

// Room for the child to read its mount table into: what the table holds now, and more in
// case mounts come before the child reads it.
std::size_t MountListRoom() {
    std::ifstream table("/proc/self/mountinfo");
    std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    return 2 * text.size() + (64 << 10);
}

// Reads `size` bytes unless the writer closes first; the count read.
std::size_t ReadFully(int fd, void* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, static_cast<char*>(into) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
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
    int reportFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return Refuse(kTransferFailed, std::strerror(errno));
    }
    if (::pipe2(reportFds, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return Refuse(kTransferFailed, std::strerror(error));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string where = folder.string();
    // A receive is confined by Landlock where the kernel has it, else by a mount namespace;
    // what Landlock lacks goes into the message should the namespace fail as well.
    std::string landlockLack = "Landlock (turned off)";
    int landlock = -1;
    if (!sending_ && landlockAllowed_) landlock = LandlockRules(folder, landlockLack);
    const bool mountNamespace = !sending_ && landlock < 0;
    const std::string userMap =
        std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1\n";
    const std::string groupMap =
        std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1\n";
    std::vector<char> mountList(mountNamespace ? MountListRoom() : 0);
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    ChildPlan plan;
    plan.parent = ::getpid();
    plan.folder = where.c_str();
    plan.line = port.Descriptor();
    plan.diagnostics = pipeFds[1];
    plan.report = reportFds[1];
    plan.landlock = landlock;
    plan.mountNamespace = mountNamespace;
    plan.userMap = userMap.c_str();
    plan.groupMap = groupMap.c_str();
    plan.mountList = mountList.data();
    plan.mountListRoom = mountList.size();
    plan.descriptorLimit = openMax > 0 && openMax < (1 << 20) ? static_cast<int>(openMax) : 1 << 20;
    plan.program = program.c_str();
    plan.argv = argv.data();
    // What the port already took from the line is of no use to the program; what the line
    // still holds may be the other side's first packet, so it stays.
    port.DropBuffered();
    // The programs expect a blocking line; the flag belongs to the open line, which the
    // child shares, so it is cleared for the transfer and set again after it.
    portFlags_ = ::fcntl(port.Descriptor(), F_GETFL);
    ::fcntl(port.Descriptor(), F_SETFL, portFlags_ & ~O_NONBLOCK);
    pid_t child = ::fork();
    if (child == 0) RunChild(plan);
    const int forkError = errno;
    ::close(pipeFds[1]);
    ::close(reportFds[1]);
    if (landlock >= 0) ::close(landlock);
    port_ = &port;
    // The report pipe closes without a word once the program runs.
    int failure[2] = {0, 0};
    const bool failed =
        child < 0 || ReadFully(reportFds[0], failure, sizeof failure) == sizeof failure;
    ::close(reportFds[0]);
    if (failed) {
        ::close(pipeFds[0]);
        ::fcntl(port.Descriptor(), F_SETFL, portFlags_);
        if (child < 0) return Refuse(kTransferFailed, std::strerror(forkError));
        lastChild_ = child;
        ::waitpid(child, nullptr, 0);
        const int step = failure[0];
        const bool unconfined = step >= kStepLandlock && step <= kStepPrivileges;
        return Refuse(unconfined ? kTransferUnconfined : kTransferFailed,
                      StartFailureText(step, failure[1], landlockLack));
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
