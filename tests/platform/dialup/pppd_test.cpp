// The pppd service up to what it hands to pppd: the peers file of an entry, the auth pipe, the
// argument list, the meaning of pppd's log and exit, the devices, what is missing; a dial
// through a stand-in for pppd that prints what a real one prints, since these machines have no
// PPP in the kernel; a client started again after one that ended without hanging up; and the
// real pppd run by an ordinary user, which must accept every option of a dial.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/dialup/pppd_service.h"

namespace platform::dialup {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, since the
// failed stream gives no characters.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the file is complete before any
// later line reads or runs it.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Keeps only the permission bits, so results compare directly with 0600 or 0700; a failed stat
// leaves st zeroed and gives 0.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Sorted so that two listings compare equal whatever order the directory iterator returns.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Who a child process runs as when this one is root.
struct Identity {
    uid_t uid;
    gid_t gid;
    // Supplementary groups; the real-pppd test passes pppd's group here so the user is in it
    // without that being the primary group.
    std::vector<gid_t> groups;
};

// Runs body in a child process (as who, when given) and hands back what it returned.
std::string InChild(const std::optional<Identity>& who, const std::function<std::string()>& body) {
    // The pipe carries the body's result back, since the child's memory is gone once it exits.
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Order matters: setgroups and setgid need root, which setuid gives up, so the uid changes
        // last. Without who the child keeps this process's identity.
        const bool became = !who || (::setgroups(who->groups.size(), who->groups.data()) == 0 &&
                                     ::setgid(who->gid) == 0 && ::setuid(who->uid) == 0);
        const std::string out = became ? body() : "could not become the user";
        // Loops over partial writes; a write error simply ends the output early and the parent
        // gets what arrived.
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char chunk[4096];
    // Reads until end of file, which comes only when the child exits and its write end closes; the
    // parent's copy was closed above or read would never return 0.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Reaps the child so no zombie stays behind; the status is ignored because the result travels
    // through the pipe.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

// Gives each test its own tree named after the test under WB_TEST_SCRATCH or /tmp, with every
// PppdPaths location inside it except chat, which is the system's program.
class PppdTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* scratch = std::getenv("WB_TEST_SCRATCH");
        dir_ = fs::path(scratch ? scratch : "/tmp") /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Cleared first so files from an earlier run of the same test cannot change this one.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "dev");
        paths_.pppd = dir_ / "bin" / "pppd";
        paths_.chat = "/usr/sbin/chat";
        paths_.peersDir = dir_ / "ppp" / "peers";
        paths_.chatDir = dir_ / "ppp" / "chat";
        paths_.runDir = dir_ / "ppp" / "run";
        paths_.devDir = dir_ / "dev";
        paths_.portLinks = dir_ / "ports";
        paths_.systemPeersDir = dir_ / "etc-ppp-peers";
        fs::create_directories(paths_.systemPeersDir);
        // The system peers file must exist for the service to open, as the kNoSystemPeers cases
        // below show.
        Write(paths_.systemPeersDir / paths_.systemPeer, SystemPeersText());
        // The service opens only with a pppd to run; tests that dial replace this one.
        Write(paths_.pppd, "#!/bin/sh\nexit 1\n");
        // owner_all makes the script executable; without the execute bit the service would not
        // treat pppd as present.
        fs::permissions(paths_.pppd, fs::perms::owner_all);
    }

    // A stand-in for pppd: keeps its arguments, what kind of file its auth file was and what
    // it held, prints the log of a dial that connects (over the loopback interface, which
    // exists everywhere) or whose authentication fails, and waits to be hung up.
    void FakePppd(bool connects) {
        const std::string log = (dir_ / "pppd").string();
        // $6 is the auth file path, the sixth argument that the dial test reads as args[5]; stat
        // and cat record its kind and content before the log lines are printed.
        std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + ".args'\n" +
                             "stat -c '%a %F' \"$6\" > '" + log + ".authkind'\n" +
                             "cat \"$6\" > '" + log + ".auth'\n" +
                             "echo 'Serial connection established.'\n"
                             "echo 'Connect: lo <--> /dev/ttyUSB0'\n";
        script += connects ? "echo 'PAP authentication succeeded'\n"
                             "echo 'local  IP address 10.64.64.64'\nexec sleep 60\n"
                           : "echo 'PAP authentication failed'\nexit 19\n";
        Write(paths_.pppd, script);
        fs::permissions(paths_.pppd, fs::perms::owner_all);
    }

    // A sample entry that exercises quoting: a number full of commas, a script path with an
    // apostrophe, and four option flags that the peers file shows as one number.
    static EntryProperties Entry() {
        EntryProperties p;
        p.options = kOptSpecificNameServers | kOptIpHeaderCompression | kOptRemoteDefaultGateway |
                    kOptSwCompression;
        p.dnsPrimary = "0.0.0.0";
        p.dnsSecondary = "10.10.1.1";
        p.localPhoneNumber = ",9,,1234567";
        p.netProtocols = kProtocolIp;
        p.framing = kFramingPpp;
        p.deviceType = "modem";
        p.deviceName = "/dev/ttyUSB0";
        p.script = "/home/o'brien/Script/ediPPP1.scp";
        return p;
    }

    fs::path dir_;
    PppdPaths paths_;
};

TEST_F(PppdTest, ANewEntryIsAPeersFileThatPppdAndThisServiceBothRead) {
    // Name, number and script are percent-encoded in the #wb lines so commas and quotes survive;
    // the script's apostrophe becomes the shell's '\'' with its backslash doubled inside pppd's
    // double quotes.
    const std::string text = PeersFileText(paths_, "아던트EDI", Entry());
    EXPECT_EQ(text,
              "# dial-up entry %EC%95%84%EB%8D%98%ED%8A%B8EDI #wb\n"
              "#wb options 540\n"
              "#wb dns 0.0.0.0 10.10.1.1\n"
              "#wb protocols 4\n"
              "#wb framing 1\n"
              "#wb device modem /dev/ttyUSB0\n"
              "#wb number %2C9%2C%2C1234567\n"
              "#wb script /home/o%27brien/Script/ediPPP1.scp\n"
              "\"/dev/ttyUSB0\" #wb\n"
              "connect \"'/usr/sbin/chat' -f '/home/o'\\\\''brien/Script/ediPPP1.scp' -T "
              "',9,,1234567'\" #wb\n"
              "modem #wb\nlock #wb\nnoipdefault #wb\n");
    // Round trip: parsing the generated text gives back exactly the properties that produced it.
    EXPECT_EQ(ParsePeersFile(text), Entry());

    // Without the compressions, the gateway and the own name servers pppd is told so; the
    // system peers file's default route is turned off.
    EntryProperties plain = Entry();
    // Zero clears every flag, so each turned-off feature has to appear as an explicit pppd option.
    plain.options = 0;
    const std::string bare = PeersFileText(paths_, "x", plain);
    for (const char* option : {"novj #wb\n", "nodeflate #wb\n", "nobsdcomp #wb\n",
                               "usepeerdns #wb\n", "nodefaultroute #wb\n"})
        EXPECT_NE(bare.find(option), std::string::npos) << option;
    // The privileged options are the system peers file's alone: pppd refuses them from a user.
    for (const std::string& t : {text, bare}) {
        EXPECT_EQ(t.find("noauth"), std::string::npos);
        EXPECT_EQ(t.find("\ndefaultroute"), std::string::npos);
    }
    // The system peers file holds exactly the two options withheld from the per-entry file.
    EXPECT_EQ(SystemPeersText(), "noauth\ndefaultroute\n");
}

TEST_F(PppdTest, AnExistingPeersFileKeepsTheLinesItsOwnerWrote) {
    int error = 0;
    auto service = PppdService::Open(paths_, &error);
    ASSERT_TRUE(service);
    ASSERT_EQ(service->SetEntryProperties("Rod-UZI", Entry()), kOk);
    const fs::path file = paths_.peersDir / "Rod-UZI";
    // The peers file is readable by its owner alone.
    EXPECT_EQ(ModeOf(file), 0600u);
    // Appends lines without the #wb mark, as a person editing the file would.
    Write(file, Read(file) + "lcp-echo-interval 30\n# my own note\nmtu 1400\n");

    EntryProperties props;
    // A name already in use is reported as kAlreadyExists, not as valid.
    ASSERT_EQ(service->ValidateEntryName("Rod-UZI"), kAlreadyExists);
    ASSERT_EQ(service->GetEntryProperties("Rod-UZI", &props), kOk);
    props.localPhoneNumber = "7777";
    // Rewriting replaces the service's marked lines and keeps the unmarked ones, as the next
    // checks confirm.
    ASSERT_EQ(service->SetEntryProperties("Rod-UZI", props), kOk);
    const std::string text = Read(file);
    EXPECT_NE(text.find("lcp-echo-interval 30\n# my own note\nmtu 1400\n"), std::string::npos);
    EXPECT_NE(text.find("-T '7777'"), std::string::npos);
    // The old number must be gone, so the rewrite does not leave the previous connect line behind.
    EXPECT_EQ(text.find("1234567"), std::string::npos);

    // Names that could leave the peers folder or hide a file are refused; non-ASCII names are
    // accepted.
    EXPECT_EQ(service->ValidateEntryName("../peers"), kInvalidName);
    EXPECT_EQ(service->ValidateEntryName(".hidden"), kInvalidName);
    EXPECT_EQ(service->SetEntryProperties("a/b", props), kInvalidName);
    EXPECT_EQ(service->ValidateEntryName("아던트EDI"), kOk);
    EXPECT_EQ(service->DeleteEntry("Rod-UZI"), kOk);
    // Deleting twice gives kCannotFindEntry the second time.
    EXPECT_EQ(service->DeleteEntry("Rod-UZI"), kCannotFindEntry);
}

TEST_F(PppdTest, ADialRunsPppdWithTheEntryAndAPrivateAuthFileAndFollowsItsLog) {
    FakePppd(true);
    int error = 0;
    auto service = PppdService::Open(paths_, &error);
    ASSERT_TRUE(service);
    EntryProperties entry = Entry();
    entry.script.clear();  // the default chat script dials the number
    ASSERT_EQ(service->SetEntryProperties("아던트EDI", entry), kOk);
    // Saving an entry without a script writes the default chat script into chatDir.
    EXPECT_EQ(Read(paths_.chatDir / "default.chat"), DefaultChatScript());

    std::vector<std::pair<ConnState, int>> reports;
    Handle handle = 0;
    // The dial parameters are entry, number, user and password; the quote in the password tests
    // escaping in the auth text.
    ASSERT_EQ(service->Dial(
                  {"아던트EDI", "555", "ppp01", "pw\"01"},
                  [&](ConnState s, int e) { reports.emplace_back(s, e); }, &handle),
              kOk);
    // Poll runs the callbacks, so reports only grow while it is called.
    while (reports.empty() || reports.back().first != ConnState::Connected)
        service->Poll(1000);
    EXPECT_THAT(
        reports,
        ElementsAre(std::pair(ConnState::OpenPort, 0), std::pair(ConnState::DeviceConnected, 0),
                    std::pair(ConnState::Authenticate, 0), std::pair(ConnState::Authenticated, 0),
                    std::pair(ConnState::Connected, 0)));
    ConnectionStatus status;
    ASSERT_EQ(service->GetConnectStatus(handle, &status), kOk);
    EXPECT_EQ(status.state, ConnState::Connected);

    const fs::path log = dir_ / "pppd";
    std::vector<std::string> args;
    std::istringstream lines(Read(log.string() + ".args"));
    for (std::string line; std::getline(lines, line);)
        args.push_back(line);
    ASSERT_EQ(args.size(), 9u);
    EXPECT_THAT(std::vector(args.begin(), args.begin() + 2), ElementsAre("call", "wardbank"));
    EXPECT_EQ(args[3], (paths_.peersDir / "아던트EDI").string());
    // args[3] and args[5] are the peers file and the auth pipe, taken from the actual run; every
    // other argument must equal PppdArguments exactly.
    EXPECT_EQ(args, PppdArguments(
                        paths_, args[3], args[5],
                        ConnectCommand(paths_, (paths_.chatDir / "default.chat").string(), "555")));
    // The password went through a pipe only the user may open, gone once pppd had read it.
    EXPECT_EQ(Read(log.string() + ".authkind"), "600 fifo\n");
    // The quote in the password is written with a backslash inside the double-quoted value.
    EXPECT_EQ(Read(log.string() + ".auth"), "user \"ppp01\"\npassword \"pw\\\"01\"\n");
    EXPECT_EQ(AuthOptionsText("ppp01", "pw\"01"), Read(log.string() + ".auth"));
    // The pipe is gone once pppd has read it.
    EXPECT_FALSE(fs::exists(args[5]));
    // The run folder is private to the user.
    EXPECT_EQ(ModeOf(paths_.runDir), 0700u);

    // The pid file says which process the dial is and how far it got.
    std::vector<fs::path> runFiles(fs::directory_iterator(paths_.runDir), {});
    ASSERT_EQ(runFiles.size(), 1u);
    EXPECT_EQ(runFiles[0].extension(), ".pid");
    EXPECT_EQ(ModeOf(runFiles[0]), 0600u);
    const auto record = ParsePidFile(Read(runFiles[0]));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->entry, "아던트EDI");
    EXPECT_EQ(record->state, ConnState::Connected);
    EXPECT_EQ(record->interface, "lo");
    // The recorded start time matches the live process, so the record names this pppd and not a
    // process that later reused its pid.
    EXPECT_EQ(ProcessStartTime(record->pid), record->startTime);

    // Another service object of the process finds the connection; hanging up ends pppd and
    // removes the auth file.
    int ignored = 0;
    // A second service object reads the run folder and finds the dial made by the first.
    auto other = PppdService::Open(paths_, &ignored);
    std::vector<Connection> connections;
    ASSERT_EQ(other->EnumConnections(&connections), kOk);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].entryName, "아던트EDI");
    EXPECT_EQ(other->HangUp(connections[0].handle), kOk);
    // No start time means the process has ended.
    EXPECT_EQ(ProcessStartTime(record->pid), std::nullopt);
    EXPECT_TRUE(fs::is_empty(paths_.runDir));
    // The first object also sees the connection gone, since both read the same run folder.
    ASSERT_EQ(service->EnumConnections(&connections), kOk);
    EXPECT_TRUE(connections.empty());
}

TEST_F(PppdTest, AFailedAuthenticationEndsTheDialWith691) {
    FakePppd(false);
    int error = 0;
    auto service = PppdService::Open(paths_, &error);
    ASSERT_EQ(service->SetEntryProperties("e", Entry()), kOk);
    int failure = 0;
    Handle handle = 0;
    ASSERT_EQ(
        service->Dial(
            {"e", "1", "u", "p"}, [&](ConnState, int e) { failure = e ? e : failure; }, &handle),
        kOk);
    while (failure == 0)
        service->Poll(1000);
    // 691 comes from the failed-authentication log line and from exit status 19 alike.
    EXPECT_EQ(failure, kAuthenticationFailure);
    ConnectionStatus status;
    ASSERT_EQ(service->GetConnectStatus(handle, &status), kOk);
    // After the failure the handle still answers with Disconnected until it is hung up.
    EXPECT_EQ(status.state, ConnState::Disconnected);
    EXPECT_EQ(service->HangUp(handle), kOk);
    // Hanging up a failed dial still clears the run folder.
    EXPECT_TRUE(fs::is_empty(paths_.runDir)) << "no password left behind";
    // An unknown entry fails before any callback, so a null callback is allowed here.
    EXPECT_EQ(service->Dial({"missing", "1", "u", "p"}, nullptr, &handle), kCannotFindEntry);
}

TEST_F(PppdTest, PppdsLogLinesAndExitStatusesMeanStatesAndErrors) {
    struct Line {
        std::string text;
        std::optional<std::pair<ConnState, int>> report;
    };
    // Failures report the state reached together with the error; a line with no meaning for the
    // dial gives no report.
    const Line lines[] = {
        {"Serial connection established.", std::pair(ConnState::DeviceConnected, 0)},
        {"Connect: ppp0 <--> /dev/ttyS0", std::pair(ConnState::Authenticate, 0)},
        {"PAP authentication succeeded", std::pair(ConnState::Authenticated, 0)},
        {"CHAP authentication failed", std::pair(ConnState::Authenticate, 691)},
        {"local  IP address 10.0.0.2", std::pair(ConnState::Connected, 0)},
        {"Connect script failed", std::pair(ConnState::ConnectDevice, 678)},
        {"LCP: timeout sending Config-Requests", std::pair(ConnState::Authenticate, 718)},
        {"Modem hangup", std::pair(ConnState::Disconnected, 628)},
        {"Using interface ppp0", std::nullopt},
    };
    for (const Line& line : lines) {
        const auto report = ReportForLogLine(line.text);
        ASSERT_EQ(report.has_value(), line.report.has_value()) << line.text;
        if (report) {
            EXPECT_EQ(std::pair(report->state, report->error), *line.report) << line.text;
        }
    }
    EXPECT_EQ(InterfaceOfLogLine("Connect: ppp0 <--> /dev/ttyS0"), "ppp0");
    // An interface name containing a slash is refused, so log text cannot lead outside the
    // expected names.
    EXPECT_EQ(InterfaceOfLogLine("Connect: ../x <--> y"), std::nullopt);

    // Several pppd exit statuses share one error, for example 19 and 11 both give 691.
    const std::pair<int, int> exits[] = {{19, 691}, {11, 691}, {8, 678}, {7, 633},  {6, 633},
                                         {4, 711},  {3, 711},  {2, 87},  {10, 734}, {16, 628}};
    for (const auto& [status, code] : exits)
        EXPECT_EQ(ErrorForExitStatus(status), code) << status;
}

TEST_F(PppdTest, TheServiceIsMissingWithoutPppdAndItsModemsAreTheLinkedPortsAndUsbLines) {
    // An empty pppd path makes Open fail with ENOENT.
    PppdPaths none = paths_;
    none.pppd.clear();
    int error = 0;
    EXPECT_EQ(PppdService::Open(none, &error), nullptr);
    EXPECT_EQ(error, ENOENT);

    // Empty files stand in for device nodes; null and ttyS0 are not listed as modems below.
    for (const char* name : {"ttyUSB1", "ttyS0", "ttyACM0", "ttyUSB0", "null"})
        Write(paths_.devDir / name, "");
    fs::create_directories(paths_.portLinks);
    // A link in portLinks gives a port name that is listed under its own name.
    fs::create_symlink(paths_.devDir / "ttyUSB1", paths_.portLinks / "COM3");
    std::vector<std::string> names;
    for (const Device& d : ModemDevicesIn(paths_)) {
        EXPECT_EQ(d.type, kDeviceTypeModem);
        names.push_back(d.name);
    }
    // Linked port names come first, then the USB and ACM lines in sorted order; ttyUSB1 appears
    // both as COM3 and by its own path.
    EXPECT_THAT(names, ElementsAre("COM3", (paths_.devDir / "ttyACM0").string(),
                                   (paths_.devDir / "ttyUSB0").string(),
                                   (paths_.devDir / "ttyUSB1").string()));
    EXPECT_EQ(DevicePathOf(paths_, "COM3"), (paths_.devDir / "ttyUSB1").string());
    // With no link, COM1 still resolves to ttyS0 in devDir.
    EXPECT_EQ(DevicePathOf(paths_, "COM1"), (paths_.devDir / "ttyS0").string());
    // An absolute path is returned as it is.
    EXPECT_EQ(DevicePathOf(paths_, "/dev/ttyACM0"), "/dev/ttyACM0");
}

TEST_F(PppdTest, WhatKeepsTheServiceFromOpeningIsNamedWithTheAdministratorsCommand) {
    FakePppd(true);
    struct Case {
        std::function<void(PppdPaths&)> change;
        PppdProblem problem;
        std::vector<std::string> said;
    };
    const fs::path noPeers = dir_ / "no-peers";
    // Each case changes one path, names the problem expected and lists parts the message must
    // contain.
    const Case cases[] = {
        {[](PppdPaths& p) { p.pppd.clear(); },
         PppdProblem::kNoPppd,
         {"pppd가 설치되어", "sudo apt-get install ppp"}},
        {[&](PppdPaths& p) { p.pppd = dir_ / "bin" / "nothing"; },
         PppdProblem::kNoPppd,
         {"sudo apt-get install ppp"}},
        {[](PppdPaths& p) { p.chat.clear(); },
         PppdProblem::kNoChat,
         {"chat이 설치되어", "sudo apt-get install ppp"}},
        {[&](PppdPaths& p) { p.systemPeersDir = noPeers; },
         PppdProblem::kNoSystemPeers,
         {(noPeers / "wardbank").string() + "이(가) 없습니다",
          "printf '%s\\n' noauth defaultroute | sudo install -m 0640 -g ",
          " /dev/stdin " + (noPeers / "wardbank").string()}},
        {[](PppdPaths& p) { p.systemPeer = "../wardbank"; }, PppdProblem::kNoSystemPeers, {}},
        {[](PppdPaths&) {}, PppdProblem::kNone, {}},
    };
    for (const Case& c : cases) {
        PppdPaths paths = paths_;
        c.change(paths);
        EXPECT_EQ(FindPppdProblem(paths), c.problem);
        const std::string text = PppdProblemText(c.problem, paths);
        // The message is empty exactly when there is no problem.
        EXPECT_EQ(text.empty(), c.problem == PppdProblem::kNone);
        for (const std::string& part : c.said)
            EXPECT_THAT(text, HasSubstr(part));
        int error = -1;
        // Open succeeds exactly when FindPppdProblem finds nothing, and otherwise reports ENOENT.
        EXPECT_EQ(PppdService::Open(paths, &error) != nullptr, c.problem == PppdProblem::kNone);
        if (c.problem != PppdProblem::kNone) {
            EXPECT_EQ(error, ENOENT);
        }
    }

    // The administrator's command is the one scripts/setup.sh runs, and it installs what pppd
    // reads: the privileged options, readable by pppd's group, written by root alone.
    PppdPaths system = paths_;
    system.pppd = FindProgram("pppd");
    system.systemPeersDir = "/etc/ppp/peers";
    std::string asSetupRunsIt = SystemPeersInstallCommand(system);
    // setup.sh writes $SUDO where the command has sudo, so the test compares after the same
    // change.
    asSetupRunsIt.replace(asSetupRunsIt.find("sudo "), 5, "$SUDO ");
    EXPECT_THAT(Read(WB_SOURCE_DIR "/scripts/setup.sh"), HasSubstr(asSetupRunsIt));
    // Runs the command for real only as root and where the dip group exists, since it installs
    // with that group.
    if (::getuid() == 0 && ::getgrnam("dip") != nullptr) {
        PppdPaths here = system;
        here.systemPeersDir = dir_ / "installed";
        fs::create_directories(here.systemPeersDir);
        std::string command = SystemPeersInstallCommand(here);
        // The test is already root, so the sudo prefix is removed.
        command.erase(command.find("sudo "), 5);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const fs::path installed = here.systemPeersDir / "wardbank";
        EXPECT_EQ(Read(installed), SystemPeersText());
        // 0640 lets pppd's group read the privileged options while only root writes them.
        EXPECT_EQ(ModeOf(installed), 0640u);
    }
}

TEST_F(PppdTest, AClientStartedAgainEndsThePppdItsPredecessorLeftAndClearsWhatACrashLeft) {
    FakePppd(true);
    // The first client dials and ends without hanging up, as one that crashes.
    const pid_t first = ::fork();
    if (first == 0) {
        int error = 0;
        auto service = PppdService::Open(paths_, &error);
        Handle handle = 0;
        bool up = false;
        // Exit 1 means setup failed and exit 2 that the dial never connected; only 0 lets the test
        // go on.
        if (!service || service->SetEntryProperties("아던트EDI", Entry()) != kOk ||
            service->Dial(
                {"아던트EDI", "555", "ppp01", "pw01"},
                [&](ConnState s, int) { up = up || s == ConnState::Connected; }, &handle) != kOk)
            ::_exit(1);
        // Waits at most 100 polls of 100 milliseconds for Connected.
        for (int i = 0; i < 100 && !up; ++i)
            service->Poll(100);
        ::_exit(up ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::vector<std::string> live = NamesIn(paths_.runDir);
    ASSERT_EQ(live.size(), 1u);
    const auto left = ParsePidFile(Read(paths_.runDir / live[0]));
    ASSERT_TRUE(left);
    // The first client's pppd outlives it, which is the case the next service has to take over.
    ASSERT_TRUE(ProcessStartTime(left->pid)) << "the first client's pppd runs on";

    // What other ended clients left: a password file, the pid files of a pppd that has ended
    // and of a pppd that still waits for its auth pipe, and a file that is no pid file.
    const std::string gone = std::to_string(first);
    Write(paths_.runDir / (gone + "-7.auth"), AuthOptionsText("ppp01", "pw01"));
    // Start time 1 matches no live process, so this pid file is stale.
    Write(paths_.runDir / (gone + "-8.pid"),
          PidFileText({first, 1, "아던트EDI", ConnState::Connected, "lo"}));
    // Does not parse as a pid file, yet the folder must be empty after the last hang-up.
    Write(paths_.runDir / "stray.pid", "pppd 8 x\n");
    // A sleeping process plays a pppd still waiting for its auth pipe.
    const pid_t waiting = ::fork();
    if (waiting == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::optional<unsigned long long> waitingSince;
    // Tries for about a second until the new process's start time can be read.
    for (int i = 0; i < 100 && !waitingSince; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waitingSince = ProcessStartTime(waiting);
    }
    ASSERT_TRUE(waitingSince);
    // Records the real start time, so the service sees a live process that it must end.
    Write(paths_.runDir / (gone + "-9.pid"),
          PidFileText({waiting, *waitingSince, "Rod-UZI", ConnState::OpenPort, ""}));
    ASSERT_EQ(::mkfifo((paths_.runDir / (gone + "-9.auth")).c_str(), 0600), 0);

    int error = 0;
    // Opening the service ends the waiting process and removes every leftover except the live
    // dial's pid file.
    auto service = PppdService::Open(paths_, &error);
    ASSERT_TRUE(service);
    int waitingStatus = 0;
    // The test reaps the process itself and sees that SIGTERM ended it.
    EXPECT_EQ(::waitpid(waiting, &waitingStatus, 0), waiting);
    EXPECT_TRUE(WIFSIGNALED(waitingStatus) && WTERMSIG(waitingStatus) == SIGTERM);
    EXPECT_EQ(NamesIn(paths_.runDir), live);

    // The dial left up is this client's again, once however many service objects it opens.
    auto other = PppdService::Open(paths_, &error);
    std::vector<Connection> connections;
    ASSERT_EQ(other->EnumConnections(&connections), kOk);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].entryName, "아던트EDI");
    ConnectionStatus connection;
    // A handle from one service object is accepted by another of the same process.
    ASSERT_EQ(service->GetConnectStatus(connections[0].handle, &connection), kOk);
    EXPECT_EQ(connection.state, ConnState::Connected);
    EXPECT_EQ(service->HangUp(connections[0].handle), kOk);
    // Hanging up ends the pppd the first client left running.
    EXPECT_EQ(ProcessStartTime(left->pid), std::nullopt);
    EXPECT_TRUE(fs::is_empty(paths_.runDir));
    ASSERT_EQ(other->EnumConnections(&connections), kOk);
    EXPECT_TRUE(connections.empty());
}

// The real pppd, run by an ordinary user in its group: this process's user, or nobody with
// pppd's group when this process is root. pppd reads every option before it looks for PPP in
// the kernel, so on these machines it stops there, which is an accepted dial; an option it
// refuses fails the test.
TEST_F(PppdTest, TheRealPppdAcceptsEveryOptionOfADialByAnOrdinaryUserInItsGroup) {
    // Uses the installed pppd, chat and system peers folder.
    PppdPaths real = paths_;
    real.pppd = FindProgram("pppd");
    real.chat = FindProgram("chat");
    real.systemPeersDir = "/etc/ppp/peers";
    if (real.pppd.empty()) GTEST_SKIP() << "pppd is not installed (Debian package ppp)";
    struct stat pppdStat {};
    ASSERT_EQ(::stat(real.pppd.c_str(), &pppdStat), 0);
    // The group that owns pppd is the one a user must belong to.
    const group* pppdGroup = ::getgrgid(pppdStat.st_gid);
    ASSERT_NE(pppdGroup, nullptr);
    const std::string groupName = pppdGroup->gr_name;

    // A folder of the user's own, which the user can reach whatever the scratch folder allows.
    char pattern[] = "/tmp/wbppp.XXXXXX";
    // mkdtemp fills the Xs in place and creates the folder with mode 0700.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    std::optional<Identity> user;
    // As root the dial runs as nobody, with pppd's group as its only supplementary group.
    if (::getuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        user = Identity{nobody->pw_uid, nobody->pw_gid, {pppdStat.st_gid}};
        // Hands the folder to that user so it can create its files there.
        ASSERT_EQ(::chown(home.c_str(), user->uid, user->gid), 0);
        // Without the installed system peers file the user could not dial; the message names the
        // command.
        ASSERT_TRUE(fs::exists(real.systemPeersDir / real.systemPeer))
            << "scripts/setup.sh installs it: " << SystemPeersInstallCommand(real);
    }
    // All per-user folders live under the user's own home.
    real.peersDir = home / "peers";
    real.chatDir = home / "chat";
    real.runDir = home / "run";
    real.portLinks = home / "ports";
    // pppd as it is, its log kept in a file where the test reads it.
    PppdPaths logged = real;
    // A wrapper runs the real pppd and sends all of its output to the log file.
    logged.pppd = home / "pppd";
    const fs::path log = home / "pppd.log";
    Write(logged.pppd,
          "#!/bin/sh\n'" + real.pppd.string() + "' \"$@\" > '" + log.string() + "' 2>&1\n");
    // Others need read and execute so nobody can run the wrapper created by root.
    fs::permissions(logged.pppd, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    // pppd only asks, while reading its options, that the device be a character device.
    struct stat tty {};
    // Uses the first serial port when it is a character device, otherwise /dev/null.
    const std::string device =
        ::stat("/dev/ttyS0", &tty) == 0 && S_ISCHR(tty.st_mode) ? "/dev/ttyS0" : "/dev/null";
    // A quote, backslash, space, apostrophe and hash test every kind of escaping on the way to
    // pppd.
    const std::string password = "pw\"01\\ '#x";

    struct Case {
        std::uint32_t options;
        std::string script;
        std::string number;
    };
    // One case sets every option and a script path with an apostrophe and a space; the other uses
    // no options and the default chat script.
    const Case cases[] = {
        {kOptSpecificNameServers | kOptIpHeaderCompression | kOptRemoteDefaultGateway |
             kOptSwCompression,
         (home / "o'brien ediPPP1.scp").string(), ",9,,1234567"},
        {0, "", "0123"},
    };
    for (const Case& c : cases) {
        const std::string out = InChild(user, [&]() -> std::string {
            int error = 0;
            // Opening with the real paths first gives the problem text when the service cannot
            // open.
            if (!PppdService::Open(real, &error))
                return "not opened: " + PppdProblemText(FindPppdProblem(real), real);
            auto service = PppdService::Open(logged, &error);
            EntryProperties entry = Entry();
            entry.options = c.options;
            entry.script = c.script;
            entry.deviceName = device;
            if (!service || service->SetEntryProperties("아던트EDI", entry) != kOk)
                return "no entry";
            int failure = 0;
            Handle handle = 0;
            if (service->Dial(
                    {"아던트EDI", c.number, "ppp01", password},
                    [&](ConnState, int e) { failure = e != 0 ? e : failure; }, &handle) != kOk)
                return "not dialed";
            // Gives the real pppd up to 20 seconds to fail.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (failure == 0 && std::chrono::steady_clock::now() < deadline)
                service->Poll(200);
            service->HangUp(handle);
            // The error code is followed by pppd's whole log, which the checks below search.
            return "error " + std::to_string(failure) + "\n" + Read(log);
        });
        SCOPED_TRACE(out);
        EXPECT_THAT(out, ::testing::StartsWith("error "));
        // kInvalidParameter would mean the dial's own options were wrong, so it must not be the
        // result.
        EXPECT_THAT(out, Not(HasSubstr("error " + std::to_string(kInvalidParameter) + "\n")));
        // Phrases pppd prints when it refuses an option or a file; none may appear.
        for (const char* refusal :
             {"requires root privilege", "unrecognized option", "In file", "is privileged",
              "option is disabled", "Can't open options file", "must be root"})
            EXPECT_THAT(out, Not(HasSubstr(refusal)));
        // Without PPP in the kernel, pppd must have stopped at that check after reading every
        // option.
        if (!fs::exists("/dev/ppp")) {
            EXPECT_THAT(out, ::testing::AnyOf(HasSubstr("/dev/ppp"), HasSubstr("kernel support")));
        }
        // The password must never reach pppd's log.
        EXPECT_THAT(out, Not(HasSubstr("pw\"01")));
        EXPECT_TRUE(fs::is_empty(real.runDir)) << "no password or pid file left";
    }

    // A user outside pppd's group is told to join it.
    if (user) {
        // Keeps only the user's own group, dropping pppd's.
        Identity outsider = *user;
        outsider.groups = {user->gid};
        const std::string said = InChild(outsider, [&]() -> std::string {
            int error = 0;
            if (PppdService::Open(real, &error)) return "opened";
            return std::to_string(error) + " " + PppdProblemText(FindPppdProblem(real), real);
        });
        // The error is EACCES, unlike the ENOENT of a missing program or file.
        EXPECT_THAT(said, ::testing::StartsWith(std::to_string(EACCES) + " "));
        EXPECT_THAT(said, HasSubstr(groupName + " 그룹에 속해 있지 않습니다"));
        EXPECT_THAT(said, HasSubstr("sudo usermod -aG " + groupName + " nobody"));
    }
    // Removes the folder that lies outside the fixture's tree.
    fs::remove_all(home);
}

}  // namespace
}  // namespace platform::dialup
