// CEdiSocket over real loopback TCP against the scripted host running in a thread: whole
// receive and send sessions, a silent host, a cancelled receive and a refused connection.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "keelbox/session/edi_socket.h"
#include "platform/net/tcp.h"
#include "tests/keelbox/session/scripted_host.h"
#include "tests/keelbox/session/session_fixture.h"

namespace keelbox::test {
namespace {

using namespace session_error;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// One host connection served in a thread on a free loopback port.
class HostThread {
public:
    // Port 0 lets the system pick a free port. The thread waits up to ten seconds for one
    // connection and ends without running the host if none comes. The script is captured by
    // reference and must outlive the thread.
    explicit HostThread(HostScript& script) {
        EXPECT_TRUE(listener_.Listen(0));
        thread_ = std::thread([this, &script] {
            platform::net::TcpSocket peer = listener_.Accept(10000);
            if (!peer.IsOpen()) return;
            RunHost(peer.Handle(), script);
        });
    }
    // Joining in the destructor keeps the thread from outliving the script and the listener. Tests
    // call Join earlier when they read the host's results.
    ~HostThread() { Join(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t Port() const { return listener_.Port(); }

private:
    platform::net::TcpListener listener_;
    std::thread thread_;
};

// Records each callback so tests can check begin and end counts, the last byte count and the
// sequence of percents. onProgress lets a test act in the middle of a transfer.
class Recorder : public SessionProgress {
public:
    void Percent(int percent) override { percents.push_back(percent); }
    void FileTransferBegin(bool sending, std::uint64_t total) override {
        begins.push_back({sending, total});
    }
    void FileTransferProgress(std::uint64_t done, std::uint64_t) override {
        last = done;
        if (onProgress) onProgress(done);
    }
    void FileTransferEnd() override { ++ends; }

    std::vector<int> percents;
    std::vector<std::pair<bool, std::uint64_t>> begins;
    std::uint64_t last = 0;
    int ends = 0;
    std::function<void(std::uint64_t)> onProgress;
};

class SocketTest : public testing::Test {
protected:
    // Each test gets a fresh scratch folder named after itself, plus the shared host key pair.
    void SetUp() override {
        LoadOpenSslProviders();
        dir_ = ScratchDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        script_.key = &HostKey();
    }
    // The timeout is in seconds. The pump counts how often the socket yields while it waits, and
    // the cancel check reads cancel_, so a test stops a step by setting that flag.
    void Prepare(CEdiSocket& socket, std::uint16_t port, int timeout = 5) {
        socket.SetHost("127.0.0.1", port, "아던트EDI", timeout);
        socket.SetUser("user01", "secret", dir_);
        socket.SetAppTypeCode("NRA");
        socket.SetProgress(&progress_);
        socket.SetPump([this] { ++pumps_; });
        socket.SetCancelCheck([this] { return cancel_; });
    }

    fs::path dir_;
    HostScript script_;
    Recorder progress_;
    int pumps_ = 0;
    bool cancel_ = false;
};

// The fields in CONDITION order, with only TYPE, STATUS and COMP set.
const RequestFields kReceive{"", "JE", "S1", "", "", "0", ""};

// Deterministic bytes that run through all byte values, because i × 31 + 7 wraps modulo 256. A
// decryption or truncation error therefore shows up as a mismatch.
std::string Content(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(i * 31 + 7);
    return s;
}

// Runs a whole receive session in the order the host scripts it: connect, keys, login, request,
// fetch, rename, receipt, logout.
TEST_F(SocketTest, ReceiveSessionEndToEnd) {
    script_.deliverContent = Content(10000);
    HostThread host(script_);
    CEdiSocket socket;
    Prepare(socket, host.Port());
    ASSERT_TRUE(socket.Connect()) << socket.ErrorMessage();
    ASSERT_TRUE(socket.ExchangeKeys()) << socket.ErrorMessage();
    ASSERT_TRUE(socket.Login()) << socket.ErrorMessage();
    ASSERT_TRUE(socket.RequestReceive(kReceive)) << socket.ErrorMessage();
    EXPECT_FALSE(socket.NothingWaits());
    ASSERT_TRUE(socket.FetchFile()) << socket.ErrorMessage();
    ASSERT_TRUE(socket.RenameFetchedFile("EDIBATCH")) << socket.ErrorMessage();
    ASSERT_TRUE(socket.AcknowledgeReceipt()) << socket.ErrorMessage();
    ASSERT_TRUE(socket.Logout()) << socket.ErrorMessage();
    socket.Close();
    host.Join();

    EXPECT_TRUE(script_.sessionKeyOpened);
    EXPECT_TRUE(script_.finished);
    EXPECT_EQ(ReadAll(dir_ / "EDIBATCH"), Content(10000));
    EXPECT_FALSE(fs::exists(dir_ / "EDI00001.DAT"));
    // Index 2 is the login. The two key-exchange requests come first, and the client's packet
    // after the server key is not recorded.
    const auto& login = script_.documents[2];
    EXPECT_EQ(HostElement(login, "LOGINID"), "NRA2115");
    EXPECT_EQ(HostElement(login, "USERID"), "user01");
    EXPECT_EQ(HostElement(login, "PASSWD"), "secret");
    EXPECT_EQ(HostElement(script_.documents[3], "STATUS"), "S1");
    ASSERT_EQ(progress_.begins.size(), 1u);
    EXPECT_FALSE(progress_.begins[0].first);
    // 10000 is already a multiple of 16, so the only overhead is the one prefix byte.
    EXPECT_EQ(progress_.begins[0].second, 10001u);  // 1 + 16 * 625
    EXPECT_EQ(progress_.ends, 1);
    ASSERT_FALSE(progress_.percents.empty());
    // File progress is mapped onto 40 to 90 and must finish at 90.
    EXPECT_GE(progress_.percents.front(), 40);
    EXPECT_EQ(progress_.percents.back(), 90);
}

TEST_F(SocketTest, SendSessionEndToEnd) {
    HostThread host(script_);
    const std::string upload = Content(20000);
    WriteAll(dir_ / "SENDFILE.TMP", upload);
    CEdiSocket socket;
    Prepare(socket, host.Port());
    ASSERT_TRUE(socket.Connect());
    ASSERT_TRUE(socket.ExchangeKeys()) << socket.ErrorMessage();
    ASSERT_TRUE(socket.Login()) << socket.ErrorMessage();
    ASSERT_TRUE(socket.SendFile(dir_ / "SENDFILE.TMP")) << socket.ErrorMessage();
    ASSERT_TRUE(socket.Logout()) << socket.ErrorMessage();
    socket.Close();
    host.Join();

    EXPECT_EQ(script_.uploadedName, "SENDFILE.TMP");
    // 20000 bytes is exactly 1250 blocks, so the encrypted upload announces 1 + 20000 bytes, and
    // progress counts encrypted bytes.
    EXPECT_EQ(script_.uploadedSizeText, "20001");
    EXPECT_EQ(script_.uploadedContent, upload);
    EXPECT_EQ(HostElement(script_.documents[3], "NAME"), "SEND_MSG_NRA");
    ASSERT_EQ(progress_.begins.size(), 1u);
    EXPECT_TRUE(progress_.begins[0].first);
    EXPECT_EQ(progress_.last, 20001u);
    EXPECT_EQ(progress_.percents.back(), 90);
    EXPECT_GE(pumps_, 5);  // the window keeps running between file pieces
}

TEST_F(SocketTest, NothingWaitingEndsWithLogout) {
    HostThread host(script_);
    CEdiSocket socket;
    Prepare(socket, host.Port());
    // An empty app code gives the tag "VER2115" and no suffix, so the request is plain
    // GET_SENDRSLT. The host answers NOMESSAGE.
    socket.SetAppTypeCode("");
    ASSERT_TRUE(socket.Connect());
    ASSERT_TRUE(socket.ExchangeKeys());
    ASSERT_TRUE(socket.Login());
    ASSERT_TRUE(socket.RequestDeliveryResults(kReceive));
    EXPECT_TRUE(socket.NothingWaits());
    ASSERT_TRUE(socket.Logout());
    socket.Close();
    host.Join();
    EXPECT_EQ(HostElement(script_.documents[2], "LOGINID"), "VER2115");
    EXPECT_EQ(HostElement(script_.documents[3], "NAME"), "GET_SENDRSLT");
}

TEST_F(SocketTest, SilentHostTimesOut) {
    // A zero timeout must fail almost at once. One second must wait about that long while still
    // calling the pump in slices.
    for (int timeout : {0, 1}) {
        SCOPED_TRACE(timeout);
        HostScript silent;
        silent.silent = true;
        HostThread host(silent);
        CEdiSocket socket;
        Prepare(socket, host.Port(), timeout);
        ASSERT_TRUE(socket.Connect()) << socket.ErrorMessage();
        const auto start = SteadyClock::now();
        pumps_ = 0;
        EXPECT_FALSE(socket.ExchangeKeys());
        const auto elapsed = SteadyClock::now() - start;
        EXPECT_EQ(socket.Error().code, kPacketTimeout);
        EXPECT_EQ(socket.ErrorMessage(), "패킷수신중에 시간초과 되었습니다.");
        if (timeout == 0) {
            EXPECT_LT(elapsed, std::chrono::milliseconds(300));
        } else {
            EXPECT_GE(elapsed, std::chrono::milliseconds(950));
            EXPECT_LT(elapsed, std::chrono::milliseconds(1800));
            EXPECT_GE(pumps_, 2);  // slices of at most 500 ms
        }
        socket.Close();
    }
}

TEST_F(SocketTest, CancelDuringReceiveStopsAndRemovesTheFile) {
    script_.deliverContent = Content(50000);
    // The host sends 5000 encrypted bytes and then waits. The callback sets cancel_ at 4096 bytes,
    // so the fetch must stop on the cancel check well before the 30-second timeout, and the
    // partial file must be removed.
    script_.stallAfter = 5000;
    HostThread host(script_);
    CEdiSocket socket;
    Prepare(socket, host.Port(), 30);
    progress_.onProgress = [this](std::uint64_t done) {
        if (done >= 4096) cancel_ = true;
    };
    ASSERT_TRUE(socket.Connect());
    ASSERT_TRUE(socket.ExchangeKeys());
    ASSERT_TRUE(socket.Login());
    ASSERT_TRUE(socket.RequestReceive(kReceive));
    const auto start = SteadyClock::now();
    EXPECT_FALSE(socket.FetchFile());
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(socket.Error().code, kUserStopped);
    EXPECT_EQ(socket.ErrorMessage(), "사용자 요청으로 시스템이 종료되었습니다.");
    EXPECT_FALSE(fs::exists(dir_ / "EDI00001.DAT"));
    socket.Close();
    host.Join();
}

// A host that stops in the middle of a file says that it stalled, with the seconds waited.
TEST_F(SocketTest, AHostThatStallsMidFileSaysSo) {
    script_.deliverContent = Content(50000);
    script_.stallAfter = 5000;
    HostThread host(script_);
    CEdiSocket socket;
    // With a one-second timeout the stalled fetch ends as kHostStalled, the message names that one
    // second, and the partial file is removed.
    Prepare(socket, host.Port(), 1);
    ASSERT_TRUE(socket.Connect());
    ASSERT_TRUE(socket.ExchangeKeys());
    ASSERT_TRUE(socket.Login());
    ASSERT_TRUE(socket.RequestReceive(kReceive));
    EXPECT_FALSE(socket.FetchFile());
    EXPECT_EQ(socket.Error().code, kHostStalled);
    EXPECT_EQ(socket.ErrorMessage(),
              "EDI 서버가 1초 동안 자료를 주고받지 않아 중단했습니다. 잠시 후 다시 하십시오.");
    EXPECT_FALSE(fs::exists(dir_ / "EDI00001.DAT"));
    socket.Close();
}

// A host that takes the upload a trickle at a time keeps every wait alive; the lowest-speed
// rule ends the send, long before the per-wait time-out would.
TEST_F(SocketTest, AHostThatReadsTheUploadSlowlyIsLeftAsTooSlow) {
    // The host drains 256 bytes every 20 ms, about 12800 bytes a second, far below the 100000
    // given to SetLowSpeed. The 24 MiB file cannot finish before that rule ends the send.
    script_.uploadReadPause = std::chrono::milliseconds(20);
    HostThread host(script_);
    WriteAll(dir_ / "SENDFILE.TMP", Content(24 << 20));
    CEdiSocket socket;
    Prepare(socket, host.Port(), 30);
    socket.SetLowSpeed(100000, 1);
    ASSERT_TRUE(socket.Connect());
    ASSERT_TRUE(socket.ExchangeKeys());
    ASSERT_TRUE(socket.Login());
    const auto start = SteadyClock::now();
    EXPECT_FALSE(socket.SendFile(dir_ / "SENDFILE.TMP"));
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(socket.Error().code, kHostTooSlow);
    socket.Close();
}

// A port that surely refuses comes from listening on a free port and closing it again. Later in
// the test, a cancel that is already set stops Connect to a listening port with kUserStopped.
TEST_F(SocketTest, CancelBeforeConnectAndRefusedConnection) {
    platform::net::TcpListener closed;
    ASSERT_TRUE(closed.Listen(0));
    const std::uint16_t port = closed.Port();
    closed.Close();
    CEdiSocket socket;
    Prepare(socket, port);
    EXPECT_FALSE(socket.Connect());
    EXPECT_EQ(socket.Error().code, kConnectFailed);
    EXPECT_EQ(socket.Error().socketError, ECONNREFUSED);
    EXPECT_FALSE(socket.IsConnected());
    // Steps on a closed socket fail instead of waiting.
    EXPECT_FALSE(socket.Login());
    EXPECT_EQ(socket.Error().code, kSendFailed);
    platform::net::TcpListener open;
    ASSERT_TRUE(open.Listen(0));
    Prepare(socket, open.Port());
    cancel_ = true;
    EXPECT_FALSE(socket.Connect());
    EXPECT_EQ(socket.Error().code, kUserStopped);
    EXPECT_FALSE(socket.IsConnected());
}

// A port must be in 1 to 65535. Timeout text that is empty, zero or negative gives 0.
TEST(SocketText, PortAndTimeoutFromRegistryText) {
    EXPECT_EQ(CEdiSocket::PortFromText("7324"), 7324);
    EXPECT_FALSE(CEdiSocket::PortFromText(""));
    EXPECT_FALSE(CEdiSocket::PortFromText("0"));
    EXPECT_FALSE(CEdiSocket::PortFromText("65536"));
    EXPECT_EQ(CEdiSocket::TimeoutFromText("180"), 180);
    EXPECT_EQ(CEdiSocket::TimeoutFromText(""), 0);
    EXPECT_EQ(CEdiSocket::TimeoutFromText("0"), 0);
    EXPECT_EQ(CEdiSocket::TimeoutFromText("-5"), 0);
}

}  // namespace
}  // namespace keelbox::test
