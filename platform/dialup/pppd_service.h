#pragma once
// The dial-up service on pppd and chat. An entry is a peers file named after the entry in the
// user's own folder; dialing runs
//   pppd call <system peer> file <entry's file> file <auth pipe> connect <chat ...> nodetach
// as a child with the entry's script handed to chat, and follows the dial through pppd's log
// lines and the link's interface.
//
// pppd is setuid root and lets an ordinary user (one in its group, dip on Debian) give only
// unprivileged options; noauth is privileged, and so is defaultroute once an administrator has
// said nodefaultroute in pppd's own options. Both come from a root-owned file in pppd's own
// peers folder that an administrator installs once (SystemPeersText), read with `call`; the
// entry's file holds only what a user may give. For the same reason a dial is known by pppd's
// process, not by a link name (linkname is privileged too).
//
// The user and password reach pppd through a named pipe in a folder only the user can enter:
// they are written into it the moment pppd opens it and the pipe is removed at once, so they
// are never on a disk, a command line or in a log.
//
// pppd keeps no list of connections that another process could ask for: the connections are
// those this process dialed, shared by every service object of the process, and those a
// pid file in the run folder names whose pppd still runs (left by an earlier client process).

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialup/dialup_service.h"

namespace platform::dialup {

struct PppdPaths {
    std::filesystem::path pppd;      // the program
    std::filesystem::path chat;      // the program the connect line runs
    std::filesystem::path peersDir;  // one peers file per entry
    std::filesystem::path chatDir;   // the default chat script of entries without one
    std::filesystem::path runDir;    // the auth pipes and pid files of running dials
    std::filesystem::path devDir = "/dev";
    std::filesystem::path portLinks;  // COM1 ... COM9 links of the serial layer
    // The root-owned file of every dial's privileged options, named to pppd's `call`. pppd
    // reads it from its own fixed folder; systemPeersDir is where this service looks for it.
    std::filesystem::path systemPeersDir = "/etc/ppp/peers";
    std::string systemPeer = "wardbank";
};

// ${XDG_CONFIG_HOME:-$HOME/.config}/wardbank/ppp/{peers,chat,run}, pppd and chat found on
// the search path or in /usr/sbin and /sbin (empty when missing).
PppdPaths DefaultPppdPaths();

// Where a program is installed: the first of the folders of PATH, /usr/sbin and /sbin that
// holds it as a regular file; empty when none does. Whether this user may run it is another
// question (pppd is only for its group).
std::filesystem::path FindProgram(std::string_view name);

// The privileged options of every dial, the content of the system peers file.
std::string SystemPeersText();

// What keeps the pppd service from opening on this machine.
enum class PppdProblem {
    kNone,
    kNoPppd,         // pppd is not installed (the ppp package)
    kNotInGroup,     // this user may not run pppd: not in its group
    kNoChat,         // chat is not installed (the ppp package)
    kNoSystemPeers,  // the root-owned peers file is missing or not readable
};
PppdProblem FindPppdProblem(const PppdPaths& paths);

// The problem in the user's words with the administrator's one-line command that ends it;
// empty for kNone.
std::string PppdProblemText(PppdProblem problem, const PppdPaths& paths);

// The administrator's command that installs the system peers file: readable by pppd's group,
// writable by root alone.
std::string SystemPeersInstallCommand(const PppdPaths& paths);

// A name that can be an entry: a plain file name of at most 255 bytes, without control
// characters, not starting with a dot.
bool IsValidEntryName(std::string_view name);

// The peers file of an entry, and back. Lines this service does not write itself are kept as
// they are (EntryProperties::other).
std::string PeersFileText(const PppdPaths& paths, const std::string& name,
                          const EntryProperties& props);
EntryProperties ParsePeersFile(std::string_view text);

// Where the device of an entry is: a COMn name through the serial layer's links (the
// machine's own line when there is no link), a path as it is, another name in the devices'
// folder.
std::string DevicePathOf(const PppdPaths& paths, const std::string& deviceName);

// The modems of the machine: the linked ports COM1 to COM9, then every USB and ACM line.
std::vector<Device> ModemDevicesIn(const PppdPaths& paths);

// The default chat script for entries without a script of their own; dials the number chat
// is given with -T.
std::string DefaultChatScript();

// The connect line's command: chat with the script and the number, quoted for the shell pppd
// runs it with.
std::string ConnectCommand(const PppdPaths& paths, const std::string& script,
                           const std::string& number);

// The options file with the user and password of a dial.
std::string AuthOptionsText(const std::string& user, const std::string& password);

// pppd's arguments (without the program) for a dial of an entry.
std::vector<std::string> PppdArguments(const PppdPaths& paths, const std::filesystem::path& peers,
                                       const std::filesystem::path& auth,
                                       const std::string& connect);

// The pid file of a running dial: pppd's process (its pid and start time, so that a pid used
// again by another process is not taken for it), the entry, and how far the dial got.
struct PidRecord {
    pid_t pid = -1;
    unsigned long long startTime = 0;
    std::string entry;
    ConnState state = ConnState::OpenPort;
    std::string interface;
};
std::string PidFileText(const PidRecord& record);
std::optional<PidRecord> ParsePidFile(std::string_view text);

// The start time of a running process (in clock ticks since boot); nothing once it has ended
// (a zombie has ended).
std::optional<unsigned long long> ProcessStartTime(pid_t pid);

// What one of pppd's log lines says of the dial: a state, or an error number.
struct PppdReport {
    ConnState state;
    int error = 0;
};
std::optional<PppdReport> ReportForLogLine(std::string_view line);

// The error number for pppd's exit status.
int ErrorForExitStatus(int status);

// The interface named in a "Connect: ppp0 <--> /dev/ttyS0" line.
std::optional<std::string> InterfaceOfLogLine(std::string_view line);

class PppdService : public DialupService {
public:
    // Nothing, with the system's error number, when FindPppdProblem finds a problem. Opening
    // also removes what a client that ended without hanging up left in the run folder (auth
    // pipes, pid files of ended dials) and takes over the dials whose pppd still runs.
    static std::unique_ptr<PppdService> Open(PppdPaths paths, int* systemError);

    int ValidateEntryName(const std::string& name) override;
    int GetEntryProperties(const std::string& name, EntryProperties* out) override;
    int SetEntryProperties(const std::string& name, const EntryProperties& props) override;
    int GetEntryDialParams(const std::string& name, DialParams* out) override;
    int DeleteEntry(const std::string& name) override;
    int Dial(const DialParams& params, DialNotify notify, Handle* handle) override;
    int GetConnectStatus(Handle handle, ConnectionStatus* out) override;
    int EnumConnections(std::vector<Connection>* out) override;
    int HangUp(Handle handle) override;
    int EnumDevices(std::vector<Device>* out) override;
    std::optional<std::string> ErrorText(int code) override;
    void Poll(int timeoutMs) override;

private:
    explicit PppdService(PppdPaths paths) : paths_(std::move(paths)) {}
    std::filesystem::path PeersFile(const std::string& name) const {
        return paths_.peersDir / name;
    }

    PppdPaths paths_;
    std::map<Handle, DialNotify> notify_;
};

}  // namespace platform::dialup
