// The staged sandbox modem driven through its pseudo-terminal by the serial layer as the
// caller: the Hayes answers, the login, the host's exchanges with real Zmodem and Kermit
// transfers, and the misbehaviour switches.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/serial/file_transfer.h"
#include "platform/serial/serial_port.h"
#include "tests/tools/edihost/fixtures.h"
#include "tests/tools/modemhost/modem_process.h"
#include "tools/modemhost/modem.h"

namespace modemhost::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using edihost::test::Ap300Head;
using edihost::test::Ap300Row;
using edihost::test::Ap300Tail;
using edihost::test::Header;
using platform::serial::FileTransfer;
using platform::serial::Protocol;
using platform::serial::SerialPort;

constexpr const char* kBusy = "01900";
constexpr const char* kNoCarrier = "01999";
constexpr const char* kGood = "01901";

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Ap300File() {
    const std::string body =
        Ap300Head("G001", "20240110", "4") + Ap300Row(1, "111-11-111111", "101", "1001", 50000) +
        Ap300Row(2, "22222222222", "101", "1002", 70000) + Ap300Tail(2, 120000);
    return Header('N', body.size(), "APT01", "AP300", {"NRB0000"}) + body;
}

class ModemHostTest : public ::testing::Test {
protected:
    fs::path dir, state, mine;
    ModemProcess modem;
    SerialPort port;
    std::string device;

    void SetUp() override {
        const char* scratch = std::getenv("WB_TEST_SCRATCH");
        dir = fs::path(scratch ? scratch : "/tmp/wb-modemhost-test") /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        state = dir / "state";
        mine = dir / "caller";
        fs::create_directories(state);
        fs::create_directories(mine);
        WriteText(dir / "users", "APT01 secret1\nNRB0000 bankpw bank\n");
        WriteText(state / "rules.txt", "222-222-22222 X 0012\n");
    }

    void StartModem(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--state",      state.string(),
                                      "--users",      (dir / "users").string(),
                                      "--link",       (dir / "COM1").string(),
                                      "--log",        (dir / "modem.log").string(),
                                      "--busy",       kBusy,
                                      "--no-carrier", kNoCarrier};
        args.insert(args.end(), extra.begin(), extra.end());
        device = modem.Start(args);
        ASSERT_FALSE(device.empty()) << "the modem did not start";
        EXPECT_EQ(fs::read_symlink(dir / "COM1"), device);
        ASSERT_TRUE(port.Open((dir / "COM1").string(), "9600,n,8,1")) << port.LastError();
    }

    // Writes the text and waits for the first of the answers: its index, -1 for none.
    int Say(const std::string& text, const std::string& answers,
            std::chrono::milliseconds wait = 5s) {
        port.ClearInput();
        EXPECT_TRUE(port.Write(text));
        return port.Wait(answers, wait);
    }

    void LogIn(const std::string& password = "secret1") {
        ASSERT_EQ(Say("ATZ\r", "OK@"), 0);
        ASSERT_EQ(Say(std::string("ATDT") + kGood + "\r", "CONNECT 9600@"), 0);
        ASSERT_EQ(port.Wait(std::string(kIdPrompt) + "@", 5s), 0);
        ASSERT_EQ(Say("APT01\r", std::string(kPasswordPrompt) + "@"), 0);
        ASSERT_EQ(Say(password + "\r", std::string(kLoginOk) + "@" + kLoginFailed + "@"), 0);
    }

    platform::serial::TransferProgress Upload(Protocol protocol, const std::string& content) {
        WriteText(mine / "SENDFILE.TMP", content);
        EXPECT_EQ(Say("SZ\r", "ACK@NAK@"), 0);
        FileTransfer transfer;
        EXPECT_TRUE(transfer.StartSend(port, protocol, mine / "SENDFILE.TMP"))
            << transfer.Message();
        const auto end = transfer.Run();
        platform::serial::SettleAfterTransfer(port);  // as the library does
        return end;
    }

    // After the host's go-ahead, "ACK", the file into the folder and the line check.
    fs::path Fetch(Protocol protocol, const fs::path& folder) {
        fs::create_directories(folder);
        port.ClearInput();
        EXPECT_TRUE(port.Write("ACK\r"));
        FileTransfer transfer;
        EXPECT_TRUE(transfer.StartReceive(port, protocol, folder)) << transfer.Message();
        const auto end = transfer.Run();
        EXPECT_EQ(end.state, platform::serial::kTransferDone) << transfer.Message();
        // As the library does after every file it receives.
        platform::serial::SettleAfterTransfer(port);
        EXPECT_EQ(Say("\r", "NAK@"), 0);
        return transfer.ReceivedFiles().empty() ? fs::path() : transfer.ReceivedFiles()[0];
    }

    // A send that the bank answers, then the answer fetched, then nothing left.
    void SendAndReceive(Protocol protocol) {
        LogIn();
        EXPECT_EQ(Say("\r", "NAK@"), 0);  // the line check
        EXPECT_EQ(Say("VERSION1\r", "ACK@NAK@"), 0);
        const auto sent = Upload(protocol, Ap300File());
        ASSERT_EQ(sent.state, platform::serial::kTransferDone);
        EXPECT_EQ(Say("|", "UPLOADOK@UPLOADFAIL1@UPLOADFAIL2@"), 0);

        ASSERT_EQ(Say("RZ EDI comp:0\r", "ACK@NOMSG@NAK@"), 0);
        const fs::path batch = Fetch(protocol, mine / "recv");
        EXPECT_EQ(batch.filename(), "EDIBATCH");
        const std::string bytes = ReadText(batch);
        ASSERT_GT(bytes.size(), 100u);
        EXPECT_EQ(bytes.substr(0, 10), "<<NEHEAD>>");
        EXPECT_EQ(bytes.substr(32, 16), "NRB0000   AP400 ");
        EXPECT_NE(bytes.find("X0012"), std::string::npos);  // the bank's rule for row 2
        // Fetched once it arrived: nothing new waits.
        EXPECT_EQ(Say("RZ EDI comp:0 s1\r", "ACK@NOMSG@NAK@"), 1);
    }
};

TEST_F(ModemHostTest, HayesAnswersBusyByNumberLoginAndHangUp) {
    StartModem();
    const struct {
        std::string text, answers;
        int expected;
    } steps[] = {
        {"AT\r", "OK@ERROR@", 0},
        {"at&c1x3m3l3\r", "OK@ERROR@", 0},
        {std::string("ATDT") + kBusy + "\r", "CONNECT@BUSY@NO CARRIER@", 1},
        {std::string("ATDT") + kNoCarrier + "\r", "CONNECT@BUSY@NO CARRIER@", 2},
        {std::string("ATDT") + kGood + "\r", "CONNECT 9600@BUSY@NO CARRIER@", 0},
        {"", std::string(kIdPrompt) + "@", 0},
        {"APT01\r", std::string(kPasswordPrompt) + "@", 0},
        {"wrong\r", std::string(kLoginOk) + "@" + kLoginFailed + "@", 1},
        {"", "NO CARRIER@", 0},
        {"ATH0\r", "OK@", 0},
    };
    for (const auto& s : steps) {
        const int got = s.text.empty() ? port.Wait(s.answers, 5s) : Say(s.text, s.answers);
        EXPECT_EQ(got, s.expected) << s.text << " -> " << port.ReceivedText();
    }
    LogIn();
    EXPECT_EQ(Say("\r", "NAK@"), 0);
    // The escape ends even a line of noise without end.
    EXPECT_EQ(Say(std::string(5000, 'x') + "+++", "OK@"), 0);
    EXPECT_EQ(Say("ATO\r", "CONNECT@"), 0);
    EXPECT_EQ(Say("\r", "NAK@"), 0);  // back in the call
    EXPECT_EQ(Say("+++", "OK@"), 0);
    EXPECT_EQ(Say("ATH0\r", "OK@"), 0);
    EXPECT_EQ(Say("\r", "NAK@", 1s), -1);  // the call is over: no host behind the modem
}

TEST_F(ModemHostTest, ZmodemSendIsAnsweredByTheBankAndFetchedOnce) {
    StartModem();
    SendAndReceive(Protocol::Zmodem);
    // The delivery results, by the result request and by the result list.
    ASSERT_EQ(Say("RSLT EDI s2\r", "|@NOMSG@NAK@"), 0);
    const fs::path list = Fetch(Protocol::Zmodem, mine / "result");
    EXPECT_EQ(list.filename(), "RPTEDI");
    const std::string records = ReadText(list);
    ASSERT_EQ(records.size(), 90u);
    EXPECT_EQ(records.substr(4, 7), "AP300  ");
    EXPECT_EQ(records.substr(20, 11), "NRB0000    ");
    fs::remove(list);
    ASSERT_EQ(Say("NDZ je s2\r", "ACK@NOMSG@NAK@"), 0);
    EXPECT_EQ(Fetch(Protocol::Zmodem, mine / "result").filename(), "RPTEDI");
    EXPECT_EQ(Say("NTZ\r", "ACK@NOMSG@NAK@"), 1);  // no notice posted
}

TEST_F(ModemHostTest, KermitMovesTheFilesToo) {
    StartModem({"--protocol", "kermit"});
    SendAndReceive(Protocol::Kermit);
}

TEST_F(ModemHostTest, UploadAnswersTellARefusedHeaderFromAFailedTransfer) {
    StartModem();
    LogIn();
    // Sent under another user's name: the header is refused and nothing is delivered.
    std::string foreign = Ap300File();
    foreign.replace(32, 5, "APT77");
    ASSERT_EQ(Upload(Protocol::Zmodem, foreign).state, platform::serial::kTransferDone);
    EXPECT_EQ(Say("|", "UPLOADOK@UPLOADFAIL1@UPLOADFAIL2@"), 2);
    EXPECT_FALSE(fs::exists(state / "mailbox" / "NRB0000"));
}

// Every answer is to a request: after a transfer the host says nothing until it is asked,
// however long the caller takes; asked, it answers.
TEST_F(ModemHostTest, TheHostNeverAnswersUnasked) {
    StartModem();
    LogIn();
    ASSERT_EQ(Upload(Protocol::Zmodem, Ap300File()).state, platform::serial::kTransferDone);
    port.ClearInput();
    EXPECT_EQ(port.Wait("UPLOADOK@UPLOADFAIL1@UPLOADFAIL2@NAK@", 3s), -1);
    EXPECT_EQ(Say("|", "UPLOADOK@UPLOADFAIL1@UPLOADFAIL2@"), 0);
    ASSERT_EQ(Say("RZ EDI comp:0\r", "ACK@NOMSG@NAK@"), 0);
    EXPECT_FALSE(Fetch(Protocol::Zmodem, mine).empty());
    EXPECT_EQ(port.Wait("NAK@", 3s), -1);
    const std::string log = ReadText(dir / "modem.log");
    EXPECT_EQ(log.find("unasked"), std::string::npos) << log;
    EXPECT_NE(log.find("upload result: UPLOADOK"), std::string::npos) << log;
}

TEST_F(ModemHostTest, CarrierLostInTheTransferAndAFreshLineAfterwards) {
    StartModem({"--drop-in-transfer"});
    LogIn();
    const auto sent = Upload(Protocol::Zmodem, std::string(2 << 20, 'x'));
    EXPECT_EQ(sent.state, platform::serial::kTransferCarrierLost);
    const std::string fresh = modem.NextDevice(5s);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fs::read_symlink(dir / "COM1"), fresh);
    // Nothing of the broken upload was delivered; the next call works on the new line.
    EXPECT_FALSE(fs::exists(state / "mailbox" / "NRB0000"));
    ASSERT_TRUE(port.Open((dir / "COM1").string(), "9600,n,8,1")) << port.LastError();
    SendAndReceive(Protocol::Zmodem);
}

TEST_F(ModemHostTest, WithoutPromptTheLoginNeverComesAndAReopenedLineIsInCommandMode) {
    StartModem({"--no-prompt"});
    EXPECT_EQ(Say(std::string("ATDT") + kGood + "\r", "CONNECT 9600@"), 0);
    EXPECT_EQ(port.Wait(std::string(kIdPrompt) + "@", 1500ms), -1);
    // The caller lets the line go in the middle of the call and comes back.
    port.Close();
    ASSERT_TRUE(port.Open((dir / "COM1").string(), "9600,n,8,1")) << port.LastError();
    EXPECT_EQ(Say("AT\r", "OK@"), 0);
}

}  // namespace
}  // namespace modemhost::test
