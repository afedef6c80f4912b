// The pppd service up to what it hands to pppd: the peers file of an entry, the auth file, the
// argument list, the meaning of pppd's log and exit, the devices; and a dial through a stand-in
// for pppd that prints what a real one prints, since these machines have no PPP in the kernel.

#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/dialup/pppd_service.h"

namespace platform::dialup {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

class PppdTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* scratch = std::getenv("WB_TEST_SCRATCH");
        dir_ = fs::path(scratch ? scratch : "/tmp") /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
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
    }

    // A stand-in for pppd: keeps its arguments and the auth file it was given, prints the log
    // of a dial that connects (over the loopback interface, which exists everywhere) or whose
    // authentication fails, and waits to be hung up.
    void FakePppd(bool connects) {
        const std::string log = (dir_ / "pppd").string();
        std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + ".args'\n" +
                             "cat \"$4\" > '" + log + ".auth'\n" +
                             "echo 'Serial connection established.'\n"
                             "echo 'Connect: lo <--> /dev/ttyUSB0'\n";
        script += connects ? "echo 'PAP authentication succeeded'\n"
                             "echo 'local  IP address 10.64.64.64'\nexec sleep 60\n"
                           : "echo 'PAP authentication failed'\nexit 19\n";
        Write(paths_.pppd, script);
        fs::permissions(paths_.pppd, fs::perms::owner_all);
    }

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
              "modem #wb\nlock #wb\nnoauth #wb\nnoipdefault #wb\ndefaultroute #wb\n");
    EXPECT_EQ(ParsePeersFile(text), Entry());

    // Without the compressions, the gateway and the own name servers pppd is told so.
    EntryProperties plain = Entry();
    plain.options = 0;
    const std::string bare = PeersFileText(paths_, "x", plain);
    for (const char* option :
         {"novj #wb\n", "nodeflate #wb\n", "nobsdcomp #wb\n", "usepeerdns #wb\n"})
        EXPECT_NE(bare.find(option), std::string::npos) << option;
    EXPECT_EQ(bare.find("defaultroute"), std::string::npos);
}

TEST_F(PppdTest, AnExistingPeersFileKeepsTheLinesItsOwnerWrote) {
    int error = 0;
    auto service = PppdService::Open(paths_, &error);
    ASSERT_TRUE(service);
    ASSERT_EQ(service->SetEntryProperties("Rod-UZI", Entry()), kOk);
    const fs::path file = paths_.peersDir / "Rod-UZI";
    EXPECT_EQ(ModeOf(file), 0600u);
    Write(file, Read(file) + "lcp-echo-interval 30\n# my own note\nmtu 1400\n");

    EntryProperties props;
    ASSERT_EQ(service->ValidateEntryName("Rod-UZI"), kAlreadyExists);
    ASSERT_EQ(service->GetEntryProperties("Rod-UZI", &props), kOk);
    props.localPhoneNumber = "7777";
    ASSERT_EQ(service->SetEntryProperties("Rod-UZI", props), kOk);
    const std::string text = Read(file);
    EXPECT_NE(text.find("lcp-echo-interval 30\n# my own note\nmtu 1400\n"), std::string::npos);
    EXPECT_NE(text.find("-T '7777'"), std::string::npos);
    EXPECT_EQ(text.find("1234567"), std::string::npos);

    EXPECT_EQ(service->ValidateEntryName("../peers"), kInvalidName);
    EXPECT_EQ(service->ValidateEntryName(".hidden"), kInvalidName);
    EXPECT_EQ(service->SetEntryProperties("a/b", props), kInvalidName);
    EXPECT_EQ(service->ValidateEntryName("아던트EDI"), kOk);
    EXPECT_EQ(service->DeleteEntry("Rod-UZI"), kOk);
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
    EXPECT_EQ(Read(paths_.chatDir / "default.chat"), DefaultChatScript());

    std::vector<std::pair<ConnState, int>> reports;
    Handle handle = 0;
    ASSERT_EQ(service->Dial(
                  {"아던트EDI", "555", "ppp01", "pw\"01"},
                  [&](ConnState s, int e) { reports.emplace_back(s, e); }, &handle),
              kOk);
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
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[1], (paths_.peersDir / "아던트EDI").string());
    EXPECT_EQ(args, PppdArguments(
                        paths_, args[1], args[3],
                        ConnectCommand(paths_, (paths_.chatDir / "default.chat").string(), "555")));
    EXPECT_EQ(Read(log.string() + ".auth"), "user \"ppp01\"\npassword \"pw\\\"01\"\n");
    EXPECT_EQ(AuthOptionsText("ppp01", "pw\"01"), Read(log.string() + ".auth"));
    EXPECT_EQ(ModeOf(args[3]), 0600u);
    EXPECT_EQ(ModeOf(paths_.runDir), 0700u);

    // Another service object of the process finds the connection; hanging up ends pppd and
    // removes the auth file.
    int ignored = 0;
    auto other = PppdService::Open(paths_, &ignored);
    std::vector<Connection> connections;
    ASSERT_EQ(other->EnumConnections(&connections), kOk);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].entryName, "아던트EDI");
    EXPECT_EQ(other->HangUp(connections[0].handle), kOk);
    EXPECT_FALSE(fs::exists(args[3]));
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
    EXPECT_EQ(failure, kAuthenticationFailure);
    ConnectionStatus status;
    ASSERT_EQ(service->GetConnectStatus(handle, &status), kOk);
    EXPECT_EQ(status.state, ConnState::Disconnected);
    EXPECT_EQ(service->HangUp(handle), kOk);
    EXPECT_TRUE(fs::is_empty(paths_.runDir)) << "no password left behind";
    EXPECT_EQ(service->Dial({"missing", "1", "u", "p"}, nullptr, &handle), kCannotFindEntry);
}

TEST_F(PppdTest, PppdsLogLinesAndExitStatusesMeanStatesAndErrors) {
    struct Line {
        std::string text;
        std::optional<std::pair<ConnState, int>> report;
    };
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
    EXPECT_EQ(InterfaceOfLogLine("Connect: ../x <--> y"), std::nullopt);

    const std::pair<int, int> exits[] = {{19, 691}, {11, 691}, {8, 678}, {7, 633},  {6, 633},
                                         {4, 711},  {3, 711},  {2, 87},  {10, 734}, {16, 628}};
    for (const auto& [status, code] : exits)
        EXPECT_EQ(ErrorForExitStatus(status), code) << status;
}

TEST_F(PppdTest, TheServiceIsMissingWithoutPppdAndItsModemsAreTheLinkedPortsAndUsbLines) {
    PppdPaths none = paths_;
    none.pppd.clear();
    int error = 0;
    EXPECT_EQ(PppdService::Open(none, &error), nullptr);
    EXPECT_EQ(error, ENOENT);

    for (const char* name : {"ttyUSB1", "ttyS0", "ttyACM0", "ttyUSB0", "null"})
        Write(paths_.devDir / name, "");
    fs::create_directories(paths_.portLinks);
    fs::create_symlink(paths_.devDir / "ttyUSB1", paths_.portLinks / "COM3");
    std::vector<std::string> names;
    for (const Device& d : ModemDevicesIn(paths_)) {
        EXPECT_EQ(d.type, kDeviceTypeModem);
        names.push_back(d.name);
    }
    EXPECT_THAT(names, ElementsAre("COM3", (paths_.devDir / "ttyACM0").string(),
                                   (paths_.devDir / "ttyUSB0").string(),
                                   (paths_.devDir / "ttyUSB1").string()));
    EXPECT_EQ(DevicePathOf(paths_, "COM3"), (paths_.devDir / "ttyUSB1").string());
    EXPECT_EQ(DevicePathOf(paths_, "COM1"), (paths_.devDir / "ttyS0").string());
    EXPECT_EQ(DevicePathOf(paths_, "/dev/ttyACM0"), "/dev/ttyACM0");
}

}  // namespace
}  // namespace platform::dialup
