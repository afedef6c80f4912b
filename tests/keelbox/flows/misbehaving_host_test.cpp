// Transfer runs against hosts that misbehave on purpose: a first reply that is no packet, a
// refusal with a message, a reply without TYPE, a silent host, a user who stops a receive, a
// file announced with size 0 and a batch whose second header is broken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/net/tcp.h"
#include "tests/keelbox/flows/flows_fixture.h"
#include "tests/keelbox/session/scripted_host.h"
#include "tests/keelbox/session/session_fixture.h"
#include "tests/tools/edihost/fixtures.h"

namespace keelbox::testing {
namespace {

using namespace session_error;
namespace fs = std::filesystem;

// Serves one connection in a thread: a canned answer to the first request, or a session of the
// scripted host.
class HostThread {
public:
    // Reads the first packet, writes the answer (nothing for a silent host) and waits for the
    // client to hang up.
    explicit HostThread(std::string answer) {
        Serve([answer = std::move(answer)](int fd) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            std::string got;
            char buf[4096];
            ssize_t n;
            bool answered = false;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                got.append(buf, static_cast<std::size_t>(n));
                if (!answered && got.size() >= kPacketHeaderSize) {
                    answered = true;
                    if (!answer.empty()) (void)!::write(fd, answer.data(), answer.size());
                }
            }
        });
    }
    explicit HostThread(test::HostScript& script) {
        Serve([&script](int fd) { test::RunHost(fd, script); });
    }
    ~HostThread() {
        if (thread_.joinable()) thread_.join();
    }
    int Port() const { return listener_.Port(); }

private:
    void Serve(std::function<void(int)> session) {
        EXPECT_TRUE(listener_.Listen(0));
        thread_ = std::thread([this, session = std::move(session)] {
            platform::net::TcpSocket peer = listener_.Accept(10000);
            if (peer.IsOpen()) session(peer.Handle());
        });
    }

    platform::net::TcpListener listener_;
    std::thread thread_;
};

class MisbehavingHostTest : public FlowsTest {
protected:
    void SetUp() override {
        FlowsTest::SetUp();
        test::LoadOpenSslProviders();
    }
    std::string ErrorText(int code, const std::string& text = {}) {
        return SessionErrorMessage(SessionError{code, 0, text});
    }
};

TEST_F(MisbehavingHostTest, FirstReplyFaultsEndTheReceiveWithTheirSessionError) {
    struct Case {
        const char* what;
        std::string answer;
        int code;
        std::string text;
    } cases[] = {
        {"not a packet", "HTTP/1.0 400 Bad Request\r\n\r\n", kUnknownPacket, ""},
        {"refusal with a message", test::HostAck("NAK", "99", "등록되지 않은 사용자입니다."),
         kServerMessage, "등록되지 않은 사용자입니다."},
        {"no TYPE", test::HostPacket("<X><NAME>OTHER</NAME></X>"), kNoNameTag, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view_.events.clear();
        HostThread host(c.answer);
        Configure("APT0002", "secret2", host.Port());
        const RunOutcome r = Run(OpKind::Receive);
        EXPECT_EQ(r.receive, receive_result::kTransferFailed);
        EXPECT_EQ(r.send, send_result::kNeverBegan);
        EXPECT_TRUE(Said("파일 송수신중지."));
        EXPECT_TRUE(Said(ErrorText(c.code, c.text)));
    }
}

TEST_F(MisbehavingHostTest, SilentHostTimesOut) {
    HostThread host("");
    Configure("APT0002", "secret2", host.Port(), "1");
    const RunOutcome r = Run(OpKind::ReceiptAll);
    EXPECT_EQ(r.receive, list_result::kFailed);
    EXPECT_TRUE(Said("수신결과리스트 수신중지."));
    EXPECT_TRUE(Said(ErrorText(kPacketTimeout)));
    EXPECT_TRUE(display_.closed);
}

TEST_F(MisbehavingHostTest, UserStopsAReceiveFromTheWindow) {
    HostThread host("");
    Configure("APT0002", "secret2", host.Port(), "60");
    const RunOutcome r = Run(OpKind::Receive, [this](TransferRun& run) {
        // "종 료" pressed while the run waits: the pump is where the window's clicks arrive.
        // Pressed once the key exchange waits for the silent host.
        display_.onPump = [this, &run] {
            if (run.Busy() && Said("암호화키를 확인하고 있습니다.")) EXPECT_FALSE(run.Close());
        };
    });
    EXPECT_EQ(r.receive, receive_result::kTransferFailed);
    EXPECT_TRUE(Said(std::string(kUserStopRequest)));
    EXPECT_TRUE(Said(ErrorText(kUserStopped)));
    EXPECT_TRUE(display_.closed);  // the run closed its window itself
}

TEST_F(MisbehavingHostTest, SendFailureInASendAndReceiveNeverReceives) {
    HostThread host(test::HostAck("NAK", "10", "점검중입니다."));
    Configure("APT0001", "secret1", host.Port());
    WriteBytes(dir_ / "send" / "BILL.TXT",
               edihost::test::Header('N', 6, "APT0001", "AP300", {"APT0002"}) + "body\r\n");
    const RunOutcome r = Run(OpKind::SendReceive);
    EXPECT_EQ(r.send, send_result::kTransferFailed);
    EXPECT_EQ(r.receive, receive_result::kNeverBegan);
    EXPECT_TRUE(Said("점검중입니다."));
}

TEST_F(MisbehavingHostTest, FileAnnouncedWithSizeZeroIsRefusedAndNoBatchFollows) {
    test::HostScript script;
    script.key = &test::HostKey();
    script.deliverContent = "anything";
    script.announcedSize = "0";
    {
        HostThread host(script);
        Configure("APT0002", "secret2", host.Port());
        const RunOutcome r = Run(OpKind::Receive);
        EXPECT_EQ(r.receive, receive_result::kSplitFailed);
    }
    bool refused = false;
    for (const std::string& doc : script.documents)
        refused |=
            test::HostElement(doc, "TYPE") == "NAK" && test::HostElement(doc, "CODE") == "02";
    EXPECT_TRUE(refused);
    EXPECT_TRUE(script.finished);  // the run still logged out
}

TEST_F(MisbehavingHostTest, AHostThatTricklesIsLeftAsTooSlow) {
    // One byte every 50 ms keeps every wait alive; the lowest-speed rule (here 100 bytes a
    // second over one second) ends the download and says why.
    test::HostScript script;
    script.key = &test::HostKey();
    script.deliverContent = std::string(400, 'x');
    script.tricklePause = std::chrono::milliseconds(50);
    const auto started = std::chrono::steady_clock::now();
    {
        HostThread host(script);
        Configure("APT0002", "secret2", host.Port(), "30");
        SetInteger(kRoot, kComm, "LOW-SPEED-LIMIT", 100);
        SetInteger(kRoot, kComm, "LOW-SPEED-TIME", 1);
        const RunOutcome r = Run(OpKind::Receive);
        EXPECT_EQ(r.receive, receive_result::kTransferFailed);
    }
    EXPECT_TRUE(Said(ErrorText(kHostTooSlow)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

// The batch is kept whole, out of the way of the next receive (which would otherwise split the
// same broken batch for ever), with the document found before the fault.
TEST_F(MisbehavingHostTest, BrokenSecondHeaderPutsTheBatchAside) {
    test::HostScript script;
    script.key = &test::HostKey();
    script.deliverContent = edihost::test::Header('N', 6, "NRB0000", "AP400", {"APT0002"}) +
                            "rows\r\n" + "<<NEHEAD>>1N00000000zz\r\nrest";
    {
        HostThread host(script);
        Configure("APT0002", "secret2", host.Port());
        EXPECT_EQ(Run(OpKind::Receive).receive, receive_result::kSplitFailed);
    }
    EXPECT_TRUE(Said(" 수신후 자료처리중 오류발생! "));
    EXPECT_FALSE(fs::exists(dir_ / "recv" / "EDIBATCH"));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir_ / "recv" / kUnreadableFolder))
        aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), script.deliverContent);
    EXPECT_EQ(ReadBytes(dir_ / "recv" / "AP400"), "rows\r\n");
}

}  // namespace
}  // namespace keelbox::testing

namespace keelbox::testing {
namespace {

TEST_F(FlowsTest, RunsThatNeverReachAHost) {
    struct Case {
        const char* what;
        std::int64_t comType;
        std::int64_t hostName;
        const char* port;
        int send;
        const char* said;
    } cases[] = {
        {"dial-up link without an entry", 1, 0, "7324", send_result::kHostSettingsMissing,
         "먼저 PPP접속 설정을 확인하시기 바랍니다."},
        {"modem link without a port", 2, 0, "7324", send_result::kNeverBegan,
         "포트오픈 : 포트 열기 실패입니다.[IC]"},
        {"no host entry", 0, -1, "7324", send_result::kHostSettingsMissing,
         "먼저 인터넷접속 설정을 확인하시기 바랍니다."},
        {"port that is no port", 0, 0, "70000", send_result::kHostSettingsMissing,
         "먼저 인터넷접속 설정을 확인하시기 바랍니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view_.events.clear();
        Configure("APT0002", "secret2", 7324);
        SetInteger(kRoot, kComm, "COM-TYPE", c.comType);
        SetInteger(kRoot, kComm, "HOST-NAME", c.hostName);
        SetText(kRoot, kComm, "HOST-PORT0", c.port);
        const RunOutcome r = Run(OpKind::SendReceive);
        EXPECT_EQ(r.send, c.send);
        EXPECT_EQ(r.receive, receive_result::kNeverBegan);
        EXPECT_TRUE(Said(c.said));
    }
}

}  // namespace
}  // namespace keelbox::testing
