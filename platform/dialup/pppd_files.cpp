// The files and command lines of the pppd service, and the meaning of pppd's output.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dialup/pppd_service.h"
#include "platform/dialup/sandbox_wire.h"

namespace platform::dialup {
namespace {

namespace fs = std::filesystem;

// Lines this service writes end in this comment, which pppd skips; reading a peers file drops
// them, since they are written again from the properties.
constexpr std::string_view kMark = " #wb";
// Lines that hold a property pppd has no option for.
constexpr std::string_view kMeta = "#wb ";

// A text in pppd's double quotes.
std::string PppdQuoted(std::string_view text) {
    // Each double quote and backslash gets a backslash in front, so a"b becomes "a\"b" and the
    // quote cannot end early.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A text in the shell's single quotes.
std::string ShellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot appear inside shell single quotes, so it closes the quote, adds an
        // escaped quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

fs::path ConfigBase() {
    // A non-empty XDG_CONFIG_HOME wins; otherwise HOME/.config is used, with /tmp when HOME is
    // unset or empty, so the base is never relative.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".config";
}

// The privileged options of every dial: pppd refuses them from a user's own files.
constexpr const char* kSystemOptions[] = {"noauth", "defaultroute"};

bool IsRegularFile(const fs::path& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A word for the shell: as it is when it needs no quotes.
std::string ShellWord(std::string_view text) {
    // Empty text is never plain, so it becomes '' and stays one word instead of vanishing from the
    // command.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '.' || c == '_' || c == '-';
    });
    return plain ? std::string(text) : ShellQuoted(text);
}

// The group that may run pppd (the program's group; dip on Debian).
std::string PppdGroup(const PppdPaths& paths) {
    struct stat st {};
    // The group of the pppd binary is used when it can be looked up and is not gid 0; any failure,
    // including a group entry too large for the 4096-byte buffer, falls back to "dip".
    if (!paths.pppd.empty() && ::stat(paths.pppd.c_str(), &st) == 0) {
        std::vector<char> buffer(4096);
        group entry{};
        group* found = nullptr;
        if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && st.st_gid != 0)
            return found->gr_name;
    }
    return "dip";
}

std::string UserName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // A uid without a passwd entry is named by its number.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr)
        return found->pw_name;
    return std::to_string(::getuid());
}

constexpr std::string_view kInstallPpp =
    "관리자가 다음 명령으로 ppp 패키지를 설치하십시오:\nsudo apt-get install ppp";

// Writes one metadata line: the kMeta prefix, the key, then each value encoded by EncodeField with
// a blank before it, so ParsePeersFile can split it back with SplitLine.
void Meta(std::ostringstream& out, std::string_view key, const std::vector<std::string>& values) {
    out << kMeta << key;
    for (const std::string& value : values)
        out << ' ' << EncodeField(value);
    out << '\n';
}

std::optional<std::uint32_t> Number32(const std::string& text) {
    const auto n = FieldNumber(text);
    // Absent, negative or larger-than-32-bit values give nothing; callers turn that into 0.
    if (!n || *n < 0 || *n > 0xffffffffLL) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

}  // namespace

fs::path FindProgram(std::string_view name) {
    std::vector<fs::path> folders;
    // PATH folders are searched in order, skipping empty parts; /usr/sbin and /sbin come last, so
    // programs there are found even when PATH leaves them out. The first regular file wins; an
    // empty path means none was found.
    if (const char* path = std::getenv("PATH")) {
        std::istringstream parts(path);
        for (std::string folder; std::getline(parts, folder, ':');)
            if (!folder.empty()) folders.emplace_back(folder);
    }
    folders.emplace_back("/usr/sbin");
    folders.emplace_back("/sbin");
    for (const fs::path& folder : folders)
        if (IsRegularFile(folder / name)) return folder / name;
    return {};
}

// One option per line, the same kSystemOptions list the install command writes.
std::string SystemPeersText() {
    std::string text;
    for (const char* option : kSystemOptions)
        text += std::string(option) + "\n";
    return text;
}

std::string SystemPeersInstallCommand(const PppdPaths& paths) {
    // printf prints each option on its own line; install copies stdin to the system peers file
    // with mode 0640 and pppd's group, so group members can read it. Example: printf '%s\n' noauth
    // defaultroute | sudo install -m 0640 -g dip /dev/stdin /etc/ppp/peers/NAME.
    std::string command = "printf '%s\\n'";
    for (const char* option : kSystemOptions)
        command += std::string(" ") + option;
    return command + " | sudo install -m 0640 -g " + ShellWord(PppdGroup(paths)) + " /dev/stdin " +
           ShellWord((paths.systemPeersDir / paths.systemPeer).string());
}

PppdProblem FindPppdProblem(const PppdPaths& paths) {
    // The checks run in the order an administrator has to fix things, and the first failure is the
    // one reported. An existing pppd the user cannot execute is read as a missing group
    // membership.
    if (paths.pppd.empty() || !IsRegularFile(paths.pppd)) return PppdProblem::kNoPppd;
    if (::access(paths.pppd.c_str(), X_OK) != 0) return PppdProblem::kNotInGroup;
    if (paths.chat.empty() || ::access(paths.chat.c_str(), X_OK) != 0) return PppdProblem::kNoChat;
    // pppd opens the file with the user's own rights, so the user must be able to read it.
    if (!IsValidEntryName(paths.systemPeer) ||
        ::access((paths.systemPeersDir / paths.systemPeer).c_str(), R_OK) != 0)
        return PppdProblem::kNoSystemPeers;
    return PppdProblem::kNone;
}

std::string PppdProblemText(PppdProblem problem, const PppdPaths& paths) {
    switch (problem) {
        case PppdProblem::kNone:
            return {};
        case PppdProblem::kNoPppd:
            return "PPP 접속 프로그램 pppd가 설치되어 있지 않습니다.\n" + std::string(kInstallPpp);
        case PppdProblem::kNoChat:
            return "모뎀 다이얼 프로그램 chat이 설치되어 있지 않습니다.\n" +
                   std::string(kInstallPpp);
        // User and group go through ShellWord, so the suggested usermod command can be pasted as
        // it is.
        case PppdProblem::kNotInGroup: {
            const std::string group = PppdGroup(paths);
            const std::string user = UserName();
            return "사용자 " + user + "은(는) pppd를 실행할 수 있는 " + group +
                   " 그룹에 속해 있지 않습니다.\n관리자가 다음 명령을 실행한 뒤 다시 "
                   "로그인하십시오:\nsudo usermod -aG " +
                   ShellWord(group) + " " + ShellWord(user);
        }
        case PppdProblem::kNoSystemPeers:
            return "PPP 접속 설정 파일 " + (paths.systemPeersDir / paths.systemPeer).string() +
                   "이(가) 없습니다.\n관리자가 다음 명령으로 한 번 설치하십시오:\n" +
                   SystemPeersInstallCommand(paths);
    }
    // Reached only for a value outside the enum's cases.
    return {};
}

// Every per-user folder lies under ConfigBase()/wardbank; WARDBANK_PORTS, when non-empty, moves
// the COM links elsewhere. devDir and systemPeer are not set here and keep what PppdPaths gives
// them.
PppdPaths DefaultPppdPaths() {
    PppdPaths paths;
    paths.pppd = FindProgram("pppd");
    paths.chat = FindProgram("chat");
    const fs::path base = ConfigBase() / "wardbank";
    paths.peersDir = base / "ppp" / "peers";
    paths.chatDir = base / "ppp" / "chat";
    paths.runDir = base / "ppp" / "run";
    paths.systemPeersDir = "/etc/ppp/peers";  // pppd's own, fixed when it was built
    const char* ports = std::getenv("WARDBANK_PORTS");
    paths.portLinks = ports && *ports ? fs::path(ports) : base / "ports";
    return paths;
}

bool IsValidEntryName(std::string_view name) {
    // Refuses empty names, names over 255 bytes and names with a leading dot, which covers . and
    // ..; bytes of 0x80 and above pass, so UTF-8 names are accepted.
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

// The ABORT words end the dial on those modem replies; TIMEOUT 60 limits each wait to 60 seconds;
// '' ATZ sends the reset without waiting for anything; \T is replaced by the number that
// ConnectCommand passes with -T.
std::string DefaultChatScript() {
    return "ABORT BUSY\n"
           "ABORT 'NO CARRIER'\n"
           "ABORT 'NO DIALTONE'\n"
           "ABORT 'NO ANSWER'\n"
           "TIMEOUT 60\n"
           "'' ATZ\n"
           "OK ATDT\\T\n"
           "CONNECT ''\n";
}

std::string ConnectCommand(const PppdPaths& paths, const std::string& script,
                           const std::string& number) {
    // Every part is single-quoted, because pppd runs the connect command through a shell.
    return ShellQuoted(paths.chat.string()) + " -f " + ShellQuoted(script) + " -T " +
           ShellQuoted(number);
}

std::string AuthOptionsText(const std::string& user, const std::string& password) {
    // Both values are quoted, so blanks or quotes in the user or password survive pppd's option
    // parser.
    return "user " + PppdQuoted(user) + "\npassword " + PppdQuoted(password) + "\n";
}

std::string PeersFileText(const PppdPaths& paths, const std::string& name,
                          const EntryProperties& p) {
    // Writes, in order, the header, the metadata lines, the device, connect, the fixed options,
    // the negations and then the kept other lines. Every generated pppd line ends in kMark, so
    // ParsePeersFile drops them and regenerates them. Example: options 0 adds nodefaultroute,
    // novj, nodeflate, nobsdcomp and usepeerdns.
    std::ostringstream out;
    out << "# dial-up entry " << EncodeField(name) << kMark << '\n';
    Meta(out, "options", {std::to_string(p.options)});
    Meta(out, "dns", {p.dnsPrimary, p.dnsSecondary});
    Meta(out, "protocols", {std::to_string(p.netProtocols)});
    Meta(out, "framing", {std::to_string(p.framing)});
    Meta(out, "device", {p.deviceType, p.deviceName});
    Meta(out, "number", {p.localPhoneNumber});
    Meta(out, "script", {p.script});
    if (!p.deviceName.empty())
        out << PppdQuoted(DevicePathOf(paths, p.deviceName)) << kMark << '\n';
    const std::string script =
        p.script.empty() ? (paths.chatDir / "default.chat").string() : p.script;
    out << "connect " << PppdQuoted(ConnectCommand(paths, script, p.localPhoneNumber)) << kMark
        << '\n';
    // Only options an ordinary user may give: the privileged ones are the system peers
    // file's. It sets defaultroute for every dial, so an entry without it turns it off.
    for (const char* option : {"modem", "lock", "noipdefault"})
        out << option << kMark << '\n';
    if (!(p.options & kOptRemoteDefaultGateway)) out << "nodefaultroute" << kMark << '\n';
    if (!(p.options & kOptIpHeaderCompression)) out << "novj" << kMark << '\n';
    if (!(p.options & kOptSwCompression))
        out << "nodeflate" << kMark << "\nnobsdcomp" << kMark << '\n';
    if (!(p.options & kOptSpecificNameServers)) out << "usepeerdns" << kMark << '\n';
    for (const std::string& line : p.other)
        out << line << '\n';
    return out.str();
}

EntryProperties ParsePeersFile(std::string_view text) {
    EntryProperties p;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        // Marked lines are skipped, unmarked lines without the metadata prefix go to other
        // unchanged, and a metadata line needs a key plus at least one value, so v[0] always
        // exists below.
        if (line.ends_with(kMark)) continue;
        if (!line.starts_with(kMeta)) {
            p.other.push_back(line);
            continue;
        }
        const auto fields = SplitLine(std::string_view(line).substr(kMeta.size()));
        if (!fields || fields->size() < 2) continue;
        const std::string& key = (*fields)[0];
        const std::vector<std::string> v(fields->begin() + 1, fields->end());
        if (key == "options") {
            p.options = Number32(v[0]).value_or(0);
        } else if (key == "dns" && v.size() == 2) {
            p.dnsPrimary = v[0];
            p.dnsSecondary = v[1];
        } else if (key == "protocols") {
            p.netProtocols = Number32(v[0]).value_or(0);
        } else if (key == "framing") {
            p.framing = Number32(v[0]).value_or(0);
        } else if (key == "device" && v.size() == 2) {
            p.deviceType = v[0];
            p.deviceName = v[1];
        } else if (key == "number") {
            p.localPhoneNumber = v[0];
        } else if (key == "script") {
            p.script = v[0];
        }
    }
    return p;
}

std::string DevicePathOf(const PppdPaths& paths, const std::string& deviceName) {
    // COM1 to COM9 first follow a symbolic link of that name in portLinks, with a relative target
    // resolved against portLinks; without a link, the digit minus one picks the serial port: COM1
    // gives devDir/ttyS0, COM3 gives ttyS2. Absolute names stay as they are; any other name is
    // taken under devDir.
    if (deviceName.size() == 4 && deviceName.starts_with("COM") && deviceName[3] >= '1' &&
        deviceName[3] <= '9') {
        std::error_code ec;
        const fs::path link = paths.portLinks / deviceName;
        if (fs::is_symlink(link, ec)) {
            const fs::path target = fs::read_symlink(link, ec);
            if (!ec)
                return target.is_absolute() ? target.string() : (paths.portLinks / target).string();
        }
        return (paths.devDir / ("ttyS" + std::to_string(deviceName[3] - '1'))).string();
    }
    if (!deviceName.empty() && deviceName.front() == '/') return deviceName;
    return (paths.devDir / deviceName).string();
}

std::vector<Device> ModemDevicesIn(const PppdPaths& paths) {
    std::vector<Device> devices;
    std::error_code ec;
    // COM links come first in number order, reported by name; then ttyUSB and ttyACM devices,
    // sorted and reported by full path. The error_code overloads throw nothing, so a missing
    // folder simply adds no devices.
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "COM" + std::to_string(n);
        if (fs::is_symlink(paths.portLinks / name, ec)) devices.push_back({kDeviceTypeModem, name});
    }
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(paths.devDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("ttyUSB") || name.starts_with("ttyACM"))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    for (const std::string& path : found)
        devices.push_back({kDeviceTypeModem, path});
    return devices;
}

std::vector<std::string> PppdArguments(const PppdPaths& paths, const fs::path& peers,
                                       const fs::path& auth, const std::string& connect) {
    // The system peers file comes first, so that the entry's nodefaultroute can turn its
    // defaultroute off. The connect given here replaces the entry file's: the number of this
    // dial is the one that counts. nodetach keeps pppd our child, its log on our pipe.
    return {"call",        paths.systemPeer, "file",  peers.string(), "file",
            auth.string(), "connect",        connect, "nodetach"};
}

std::string PidFileText(const PidRecord& r) {
    // One line of six fields: the "pppd" tag, pid, start time, entry, state number and interface;
    // the start time can be compared with ProcessStartTime for the same pid.
    return JoinLine({"pppd", std::to_string(r.pid), std::to_string(r.startTime), r.entry,
                     std::to_string(static_cast<int>(r.state)), r.interface});
}

std::optional<PidRecord> ParsePidFile(std::string_view text) {
    // Only the first line counts, and it must end in a newline. The pid must be above 1 and fit 31
    // bits, the state must lie in 0 to 7, and the entry must pass IsValidEntryName; the interface
    // may be empty, but if it is not, it must pass the same test.
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const auto fields = SplitLine(text.substr(0, end));
    if (!fields || fields->size() != 6 || (*fields)[0] != "pppd") return std::nullopt;
    const auto pid = FieldNumber((*fields)[1]);
    const auto start = FieldNumber((*fields)[2]);
    const auto state = FieldNumber((*fields)[4]);
    if (!pid || *pid <= 1 || *pid > 0x7fffffff || !start || *start < 0 || !state || *state < 0 ||
        *state > static_cast<int>(ConnState::Disconnected) || !IsValidEntryName((*fields)[3]))
        return std::nullopt;
    const std::string& iface = (*fields)[5];
    if (!iface.empty() && !IsValidEntryName(iface)) return std::nullopt;
    return PidRecord{static_cast<pid_t>(*pid), static_cast<unsigned long long>(*start),
                     (*fields)[3], static_cast<ConnState>(*state), iface};
}

std::optional<unsigned long long> ProcessStartTime(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    // A missing process gives empty text with no ')', and so nothing.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), {}};
    // The name in parentheses may hold blanks; the fields after it start with the state.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long start = 0;
    // Fields are counted from 3, the state, right after the name; field 22 of /proc/PID/stat is
    // the start time in clock ticks since boot. A zombie or dead state (Z, X, x) gives nothing.
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n == 3 && (field == "Z" || field == "X" || field == "x")) return std::nullopt;
        if (n == 22) {
            const auto value = FieldNumber(field);
            if (!value || *value < 0) return std::nullopt;
            start = static_cast<unsigned long long>(*value);
            return start;
        }
    }
    return std::nullopt;
}

std::optional<PppdReport> ReportForLogLine(std::string_view line) {
    struct Rule {
        std::string_view text;
        PppdReport report;
    };
    static const Rule kRules[] = {
        {"Serial connection established", {ConnState::DeviceConnected, 0}},
        {"Connect: ", {ConnState::Authenticate, 0}},
        {"authentication succeeded", {ConnState::Authenticated, 0}},
        {"authentication failed", {ConnState::Authenticate, kAuthenticationFailure}},
        {"local  IP address", {ConnState::Connected, 0}},
        {"Connect script failed", {ConnState::ConnectDevice, kNoAnswer}},
        {"LCP: timeout sending Config-Requests", {ConnState::Authenticate, kPppTimeout}},
        {"Modem hangup", {ConnState::Disconnected, kDisconnected}},
    };
    // The first rule in table order whose text appears anywhere in the line wins; a line matching
    // none gives nothing. "local  IP address" has two blanks.
    for (const Rule& rule : kRules)
        if (line.find(rule.text) != std::string_view::npos) return rule.report;
    return std::nullopt;
}

std::optional<std::string> InterfaceOfLogLine(std::string_view line) {
    constexpr std::string_view kConnect = "Connect: ";
    const std::size_t at = line.find(kConnect);
    if (at == std::string_view::npos) return std::nullopt;
    // The interface is the word after "Connect: " up to the next blank: "Connect: ppp0 <-->
    // /dev/ttyS0" gives ppp0, and it must pass IsValidEntryName.
    const std::string_view rest = line.substr(at + kConnect.size());
    const std::size_t end = rest.find(' ');
    const std::string_view name = rest.substr(0, end);
    if (name.empty() || !IsValidEntryName(name)) return std::nullopt;
    return std::string(name);
}

int ErrorForExitStatus(int status) {
    // Maps pppd's exit status to the service's error numbers; any status not listed, 0 and 5
    // included, becomes kDisconnected.
    switch (status) {
        case 2:
            return kInvalidParameter;  // options refused
        case 1:
        case 3:
        case 4:
            return kServiceNotRunning;  // fatal, not set up to run, no PPP in the kernel
        case 6:
        case 7:
            return kPortNotAvailable;  // the device is locked or cannot be opened
        case 8:
            return kNoAnswer;  // the connect script failed
        case 10:
            return 734;  // negotiation failed
        case 11:
        case 19:
            return kAuthenticationFailure;
        default:
            return kDisconnected;
    }
}

}  // namespace platform::dialup
