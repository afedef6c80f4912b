#include "tests/support/pg_server/pg_server.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace wbtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemUser = "postgres";
// The server's superuser, whatever the system user; local connections are trusted anyway.
constexpr const char* kUser = "postgres";
constexpr const char* kDatabase = "wardbank";
// No TCP port is opened; the number only names the socket file.
constexpr int kPort = 5432;
constexpr const char* kRoot = "/usr/lib/postgresql";

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// "15" or "9.6" as numbers, so that 10 comes after 9.6; nullopt for any other name.
std::optional<std::vector<int>> VersionOf(const std::string& name) {
    std::vector<int> parts{0};
    for (char c : name) {
        if (c == '.') {
            parts.push_back(0);
        } else if (c >= '0' && c <= '9') {
            parts.back() = parts.back() * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (name.empty() || name.back() == '.') return std::nullopt;
    return parts;
}

// An administrator's program, which an ordinary PATH may leave out.
std::string Runuser() {
    for (const char* path : {"/usr/sbin/runuser", "/sbin/runuser", "/usr/bin/runuser"})
        if (::access(path, X_OK) == 0) return path;
    return "runuser";
}

// Runs one of the server's programs with the folder as its working directory, as the system
// user when this process is root (initdb and postgres refuse root); its exit code and its
// standard output and error together, which is where these programs say what went wrong.
//
// Not RunProgram: that reads the program's output to its end, and "pg_ctl start" leaves a
// server behind that would keep it open. Here the output goes to a memory file, the call waits
// for the program's exit only, and the program keeps none of this process's descriptors, so a
// server never holds the test's own output open either.
int RunPg(const fs::path& folder, const std::vector<std::string>& command, std::string* output) {
    std::vector<std::string> args{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.string()};
    if (::geteuid() == 0) args.insert(args.end(), {Runuser(), "-u", kSystemUser, "--"});
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const int out = ::memfd_create("pg-output", MFD_CLOEXEC);
    if (out < 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    std::string text;
    char buf[4096];
    ssize_t got;
    ::lseek(out, 0, SEEK_SET);
    while ((got = ::read(out, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(got));
    ::close(out);
    if (output) *output = text;
    if (spawned != 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The postmaster's process id from the first line of its lock file; 0 when there is none.
pid_t PostmasterPid(const fs::path& data) {
    std::ifstream in(data / "postmaster.pid");
    long pid = 0;
    if (!(in >> pid)) return 0;
    return static_cast<pid_t>(pid);
}

// Whether a postmaster still runs under that id. One that ended but was not yet collected by
// its parent counts as ended: pg_ctl leaves it to init, which in a container need not reap.
bool PostgresRunning(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string stat;
    std::getline(std::ifstream(proc + "/stat"), stat);
    const auto paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
    const char state = stat[paren + 2];
    if (state == 'Z' || state == 'X') return false;
    // The id of a long-gone server may be some other program's by now.
    std::string comm;
    std::getline(std::ifstream(proc + "/comm"), comm);
    return comm == "postgres";
}

bool WaitEnded(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (PostgresRunning(pid)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Stops the server running on the cluster, when it is the given one (any, for 0); immediate
// mode as a last resort when a fast shutdown hangs, so that no test leaves a server behind.
void StopCluster(const fs::path& folder, const std::string& pg_ctl, const char* mode, pid_t only) {
    const fs::path data = folder / "data";
    const pid_t pid = PostmasterPid(data);
    if (pid <= 0 || (only != 0 && pid != only)) return;
    for (const char* m : {mode, "immediate"}) {
        std::string ignored;
        RunPg(folder, {pg_ctl, "-D", data.string(), "-m", m, "-w", "-t", "60", "stop"}, &ignored);
        // pg_ctl returns once the lock file is gone, a moment before the process ends.
        if (WaitEnded(pid, std::chrono::seconds(20))) return;
    }
}

std::string LogTail(const fs::path& log, std::size_t lines) {
    std::ifstream in(log);
    std::deque<std::string> tail;
    for (std::string line; std::getline(in, line);) {
        tail.push_back(line);
        if (tail.size() > lines) tail.pop_front();
    }
    std::string text;
    for (const auto& line : tail)
        text += line + "\n";
    return text;
}

// A value quoted for the postgres command line that pg_ctl hands to /bin/sh.
std::string ShellQuoted(const std::string& value) {
    std::string quoted = "'";
    for (char c : value)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One entry of unix_socket_directories, double-quoted so that a comma stays in the path.
std::string ListEntry(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string ConnValue(const std::string& value) {
    if (!value.empty() && value.find_first_of(" \t\n'\\") == std::string::npos) return value;
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace

fs::path PgServer::BinFolder() {
    std::error_code ec;
    fs::path best;
    std::vector<int> best_version;
    for (const auto& entry : fs::directory_iterator(kRoot, ec)) {
        const auto version = VersionOf(entry.path().filename().string());
        if (!version || !fs::is_directory(entry.path() / "bin", ec)) continue;
        if (best.empty() || *version > best_version) {
            best = entry.path() / "bin";
            best_version = *version;
        }
    }
    return best;
}

bool PgServer::Available() {
    const fs::path bin = BinFolder();
    if (bin.empty()) return false;
    for (const char* program : {"initdb", "pg_ctl", "postgres", "createdb"})
        if (::access((bin / program).c_str(), X_OK) != 0) return false;
    return true;
}

PgServer::~PgServer() {
    Stop();
}

bool PgServer::Start(const fs::path& folder_in, std::string* error) {
    Stop();
    if (!Available())
        return Fail(error,
                    "PostgreSQL's server programs (initdb, pg_ctl, postgres, createdb) "
                    "are not installed in " +
                        std::string(kRoot) +
                        "/<version>/bin; scripts/setup.sh installs the package "
                        "postgresql");
    bin_ = BinFolder();
    const std::string pg_ctl = (bin_ / "pg_ctl").string();

    // libpq takes a host beginning with '/' for a socket folder, so the path must be absolute.
    fs::path folder = fs::absolute(folder_in).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    const std::string socket = (folder / (".s.PGSQL." + std::to_string(kPort))).string();
    if (socket.size() >= sizeof(sockaddr_un{}.sun_path))
        return Fail(error, "The socket path " + socket + " is longer than a Unix socket allows (" +
                               std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) +
                               " bytes); choose a shorter folder");

    std::error_code ec;
    // A run that was killed leaves its server behind; its data goes anyway.
    if (fs::exists(folder / "data" / "postmaster.pid", ec))
        StopCluster(folder, pg_ctl, "immediate", 0);
    fs::remove_all(folder, ec);
    if (ec) return Fail(error, "Cannot remove " + folder.string() + ": " + ec.message());
    fs::create_directories(folder, ec);
    // Local connections are trusted, so only the owner (and root) may reach the socket.
    if (!ec) fs::permissions(folder, fs::perms::owner_all, ec);
    if (ec) return Fail(error, "Cannot make " + folder.string() + ": " + ec.message());
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(kSystemUser);
        if (!user)
            return Fail(error,
                        "PostgreSQL does not run as root, and the system user postgres "
                        "(made by the package postgresql) is missing");
        if (::chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0)
            return Fail(error, "Cannot give " + folder.string() + " to the user postgres");
    }
    folder_ = folder;

    const fs::path data = folder / "data";
    const fs::path log = folder / "server.log";
    std::string output;
    // Nothing of this cluster outlives the test, so it is written without waiting for the disk.
    if (RunPg(folder,
              {(bin_ / "initdb").string(), "-D", data.string(), "-A", "trust", "-U", kUser, "-E",
               "UTF8", "--locale=C", "--no-sync"},
              &output) != 0)
        return Fail(error, "initdb failed in " + folder.string() + ":\n" + output +
                               (::geteuid() == 0 ? "(The server runs as the user postgres, who "
                                                   "must be able to reach that folder.)\n"
                                                 : ""));

    const std::string options = "-c listen_addresses= -c port=" + std::to_string(kPort) +
                                " -c fsync=off -c " +
                                ShellQuoted("unix_socket_directories=" + ListEntry(folder));
    if (RunPg(folder,
              {pg_ctl, "-D", data.string(), "-l", log.string(), "-w", "-t", "60", "-o", options,
               "start"},
              &output) != 0) {
        const std::string why = "pg_ctl could not start the server in " + folder.string() + ":\n" +
                                output + "Server log (end):\n" + LogTail(log, 20);
        // pg_ctl may give up waiting on a server that starts after all.
        StopCluster(folder, pg_ctl, "fast", 0);
        return Fail(error, why);
    }
    pid_ = PostmasterPid(data);
    if (!CreateDatabase(kDatabase, error)) {
        if (error) *error += "Server log (end):\n" + LogTail(log, 20);
        Stop();
        return false;
    }
    return true;
}

std::string PgServer::ConnectionString() const {
    return "host=" + ConnValue(folder_.string()) + " port=" + std::to_string(kPort) +
           " dbname=" + ConnValue(kDatabase) + " user=" + ConnValue(kUser);
}

bool PgServer::CreateDatabase(const std::string& name, std::string* error) {
    if (pid_ == 0) return Fail(error, "No server is running");
    std::string output;
    if (RunPg(folder_,
              {(bin_ / "createdb").string(), "-h", folder_.string(), "-p", std::to_string(kPort),
               "-U", kUser, "--maintenance-db=postgres", "--", name},
              &output) != 0)
        return Fail(error, "createdb " + name + " failed:\n" + output);
    return true;
}

void PgServer::RemoveLeftover(const fs::path& folder) {
    std::error_code ec;
    if (Available() && fs::exists(folder / "data" / "postmaster.pid", ec))
        StopCluster(folder, (BinFolder() / "pg_ctl").string(), "immediate", 0);
    fs::remove_all(folder, ec);
}

void PgServer::Stop() {
    if (pid_ == 0) return;
    // Another server in the folder (a later Start's) is not this object's to stop.
    StopCluster(folder_, (bin_ / "pg_ctl").string(), "fast", pid_);
    pid_ = 0;
}

}  // namespace wbtest
