/*
 * Lists running processes by walking /proc: each numeric entry is a process whose exe link gives
 * its executable, and whose cmdline and cwd give a second path when it was started through another
 * file. RunningExecutables builds that list. CountMatches compares paths against it in
 * ComparisonForm, and CountProcesses and IsProcessRunning take a fresh listing on every call.
 */
#include "platform/process/process.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform::process {
namespace {

namespace stdfs = std::filesystem;

bool IsPid(const std::string& name) {
    // Only all-digit names under /proc are processes; entries such as self are skipped.
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string ReadLink(const stdfs::path& link) {
    std::error_code ec;
    stdfs::path target = stdfs::read_symlink(link, ec);
    if (ec) return {};
    std::string text = target.string();
    // A program file replaced while running is shown with this suffix; it is still that path.
    const std::string deleted = " (deleted)";
    // Example: "/opt/wb/app (deleted)" becomes "/opt/wb/app"; a text that is only the suffix, with
    // nothing before it, is left whole.
    if (text.size() > deleted.size() &&
        text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0)
        text.resize(text.size() - deleted.size());
    return text;
}

// The first argument of the command line, made absolute against the process's working
// folder; empty when it does not name an existing file.
std::string FirstArgumentFile(const stdfs::path& procDir) {
    std::ifstream in(procDir / "cmdline", std::ios::binary);
    if (!in) return {};
    std::string arg;
    // cmdline holds the arguments separated by zero bytes, so reading up to the first zero gives
    // the first argument.
    std::getline(in, arg, '\0');
    if (arg.empty()) return {};
    stdfs::path p(arg);
    if (p.is_relative()) {
        // A relative first argument is resolved against the process's working folder through its
        // cwd link; if that link cannot be read, no path is given.
        std::string cwd = ReadLink(procDir / "cwd");
        if (cwd.empty()) return {};
        p = stdfs::path(cwd) / p;
    }
    std::error_code ec;
    if (!stdfs::is_regular_file(p, ec)) return {};
    return p.lexically_normal().string();
}

}  // namespace

std::vector<std::string> RunningExecutables() {
    std::vector<std::string> out;
    std::error_code ec;
    // The walk stops at the first iteration error and returns what was listed so far.
    for (stdfs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsPid(name)) continue;
        std::string exe = ReadLink(it->path() / "exe");
        if (exe.empty()) continue;
        out.push_back(exe);
        std::string first = FirstArgumentFile(it->path());
        // Compared in comparison form, so a first argument that differs from the executable only
        // in letter case is not listed a second time.
        if (!first.empty() && ComparisonForm(first) != ComparisonForm(exe)) out.push_back(first);
    }
    return out;
}

std::string ComparisonForm(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::size_t CountMatches(const std::vector<std::string>& running, const std::string& path) {
    const std::string wanted = ComparisonForm(path);
    std::size_t n = 0;
    for (const std::string& p : running)
        if (ComparisonForm(p) == wanted) ++n;
    return n;
}

std::string OwnExecutable() {
    return ReadLink("/proc/self/exe");
}

bool IsProcessRunning(const std::string& path) {
    return CountProcesses(path) > 0;
}

std::size_t CountProcesses(const std::string& path) {
    return CountMatches(RunningExecutables(), path);
}

}  // namespace platform::process
