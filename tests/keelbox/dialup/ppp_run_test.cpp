// Transfer runs over the PPP link, headless: the dial through the sandbox dial-up service,
// the session through it to the sandbox EDI host, the release of the link, and the failures of
// the dial with the fallback to the modem.

#include <gmock/gmock.h>

#include "keelbox/crypto/random.h"
#include "keelbox/dialup/ppp_exports.h"
#include "platform/dialup/dialup_service.h"
#include "tests/keelbox/dialup/dialup_host_fixture.h"
#include "tests/keelbox/flows/flows_fixture.h"

namespace keelbox::testing {
namespace {

namespace fs = std::filesystem;
// Entry 0's name, which a run dials and then deletes once it releases the link.
constexpr char kEntry[] = "아던트EDI";

class PppRunTest : public FlowsTest {
protected:
    void SetUp() override {
        FlowsTest::SetUp();
        // Three accounts for the sandbox EDI host; APT0001 sends and APT0002 is the receiver that
        // PlanSend names.
        WriteBytes(dir_ / "users", "APT0001 secret1\nAPT0002 secret2\nNRB0000 bankpw bank\n");
        // Port 0 lets the host pick its own port, which Configure then reads from host_.port().
        ASSERT_TRUE(host_.Start(
            wbtest::EdihostProgram(),
            {"--port", "0", "--state", (dir_ / "state").string(), "--users",
             (dir_ / "users").string(), "--log", (dir_ / "host.log").string(), "--timeout", "5"}));
        Configure("APT0001", "secret1", host_.port());
        SetInteger(kRoot, kComm, "COM-TYPE", 1);
        SetInteger(kRoot, kComm, "PPP-SCRIPT", 0);
        // Entry 0's user and password are stored encoded and match the sandbox service's
        // ppp01:pw01.
        SetText(kRoot, kComm, "PPP-ID0", *EncodePppText("ppp01", DefaultRandom()));
        SetText(kRoot, kComm, "PPP-PWD0", *EncodePppText("pw01", DefaultRandom()));
        SetText(kRoot, kComm, "PPP-NUM0", "0123");
        SetText(kRoot, kUserInfo, "SCRIPTDIR", (dir_ / "script").string());
        // The pause before the modem runs on the run's clock, which the window's pump moves.
        display_.onPump = [this] { clock_.AdvanceSeconds(1); };
    }

    // One header entry, with COUNT 1 and HEADERCHECK set, makes the send carry BILL1.TXT as AP300
    // to APT0002.
    void PlanSend() {
        WriteBytes(dir_ / "send" / "BILL1.TXT", "first body\r\n");
        auto key = Section(kRoot, kHeaderInfo);
        ASSERT_TRUE(key.WriteText("FILENAME0", "BILL1.TXT"));
        ASSERT_TRUE(key.WriteText("DOCNAME0", "AP300"));
        ASSERT_TRUE(key.WriteText("RECEIVER0", "APT0002;"));
        ASSERT_TRUE(key.WriteInteger("TYPE0", 0));
        ASSERT_TRUE(key.WriteInteger("COUNT", 1));
        SetInteger(kRoot, kUserInfo, "HEADERCHECK", 1);
    }

    // opened runs between Open and Start so a test can hook the run; when Open fails Start is
    // skipped but both results are still read, which the settings test relies on.
    RunOutcome RunOnClock(OpKind kind, const std::function<void(TransferRun&)>& opened = {}) {
        LibraryState state;
        state.UseRoot(kRoot);
        CallContext context{state, *store_, Settings(*store_, kRoot), view_};
        TransferServices services;
        services.zip = &ZipUnzip;
        services.unzip = &ZipUnzip;
        services.clock = &clock_;
        services.markerFolder = dir_ / "marker";
        TransferRun run(kind, context, display_, services);
        RunOutcome outcome;
        outcome.opened = run.Open();
        if (outcome.opened && opened) opened(run);
        if (outcome.opened) run.Start();
        outcome.send = run.SendResult();
        outcome.receive = run.ReceiveResult();
        return outcome;
    }

    std::vector<std::string> Lines(RecordingView::Kind kind) const { return view_.Texts(kind); }

    // The clock moves only through AdvanceSeconds, which the display's pump calls.
    platform::clock::FixedClock clock_{{2024, 1, 10, 9, 0, 0, 0}};
    wbtest::HostProcess host_;
    wbtest::DialupSandbox dialup_;
};

TEST_F(PppRunTest, ASendDialsRunsTheSessionThroughTheLinkAndReleasesIt) {
    ASSERT_TRUE(dialup_.Start({"--step-ms", "20"}));
    SetInteger(kRoot, kComm, "MODEM-EXTUSE", 1);
    SetText(kRoot, kComm, "MODEM-EXTNUM", "9");
    PlanSend();
    const RunOutcome r = RunOnClock(OpKind::Send);
    EXPECT_EQ(r.send, 1);
    const std::vector<std::string> status = Lines(RecordingView::Kind::Progress);
    // The hang-up status comes first and the three dial states follow it directly, so the run
    // clears any connection before it dials; the number carries the ",9,," prefix.
    const auto at = std::find(status.begin(), status.end(), "PPP접속을 단절중입니다.");
    ASSERT_NE(at, status.end());
    EXPECT_THAT(std::vector<std::string>(at + 1, at + 4),
                ::testing::ElementsAre("PPP접속을 준비중입니다. [번호:,9,,0123]",
                                       "PPP서버와 인증을 하고 있습니다.", "PPP서버에 연결성공"));
    EXPECT_TRUE(Said(" [1개 파일] 송신 완료되었습니다. "));
    // The link is released when the run is over: no connection, no entry.
    const std::string log = dialup_.Log();
    EXPECT_NE(log.find("dial 아던트EDI number ,9,,0123 user ppp01"), std::string::npos) << log;
    EXPECT_NE(log.find("hang-up: 아던트EDI"), std::string::npos) << log;
    EXPECT_TRUE(dialup_.Connections().empty());
    EXPECT_FALSE(dialup_.HasEntry(kEntry));
    EXPECT_EQ(log.find("pw01"), std::string::npos) << "the password stays out of the log";
}

TEST_F(PppRunTest, MissingDialupSettingsOrServiceEndTheRunBeforeAnyDial) {
    struct Case {
        std::int64_t pppScript;
        bool service;
        std::string notice;
    };
    // PPP-SCRIPT values -1 and 2 are rejected as missing settings; 0 with the service stopped
    // gives the not-installed notice instead.
    const Case cases[] = {
        {-1, true, std::string(kPppSettingsMissing)},
        {2, true, std::string(kPppSettingsMissing)},
        {0, false, "전화접속 네트워크가 설치되어 있지 않습니다."},
    };
    for (const Case& c : cases) {
        if (c.service)
            ASSERT_TRUE(dialup_.Start());
        else
            dialup_.Stop();
        SetInteger(kRoot, kComm, "PPP-SCRIPT", c.pppScript);
        // Cleared so that Said only sees this case's lines.
        view_.events.clear();
        const RunOutcome r = RunOnClock(OpKind::Receive);
        // Both results show a run that never began, and the modem fallback is never reached.
        EXPECT_EQ(r.send, send_result::kHostSettingsMissing) << c.pppScript;
        EXPECT_EQ(r.receive, receive_result::kNeverBegan);
        EXPECT_TRUE(Said(c.notice)) << c.notice;
        EXPECT_EQ(dialup_.Log().find("dial "), std::string::npos);
        EXPECT_FALSE(Said("모뎀접속을 시도합니다"));
    }
}

TEST_F(PppRunTest, AFailedDialSaysTheServicesTextOrHandsTheRunToTheModem) {
    const std::string text = *platform::dialup::ServiceErrorText(691);
    ASSERT_TRUE(dialup_.Start({"--fail-auth", "691"}));
    const RunOutcome alone = RunOnClock(OpKind::Receive);
    // Without TRYMODEMCHECK the service's text is shown as progress and the run ends there, with
    // the link released.
    EXPECT_EQ(alone.receive, receive_result::kNeverBegan);
    EXPECT_THAT(Lines(RecordingView::Kind::Progress), ::testing::Contains(text));
    EXPECT_FALSE(Said("PPP접속 실패로 모뎀접속을 시도합니다."));
    EXPECT_TRUE(dialup_.Connections().empty());
    EXPECT_FALSE(dialup_.HasEntry(kEntry));

    // With the fallback the failure is no notice: the status, the pause, then the modem.
    SetInteger(kRoot, kUserInfo, "TRYMODEMCHECK", 1);
    view_.events.clear();
    const auto before = clock_.Now();
    RunOnClock(OpKind::Receive);
    const std::vector<std::string> lines = view_.AllTexts();
    // With the fallback the service's text appears in no line of the view.
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(text)));
    const auto fallback =
        std::find(lines.begin(), lines.end(), "PPP접속 실패로 모뎀접속을 시도합니다.");
    ASSERT_NE(fallback, lines.end());
    // The modem link has no port configured here: its own failure follows the pause.
    EXPECT_THAT(std::vector<std::string>(fallback + 1, lines.end()),
                ::testing::Contains(::testing::HasSubstr("포트 열기 실패")));
    // The pause is counted on the fixed clock: each pump adds one second, and at least five pass
    // during the second run.
    EXPECT_GE(
        platform::clock::ToEpochSeconds(clock_.Now()) - platform::clock::ToEpochSeconds(before), 5);
}

TEST_F(PppRunTest, StoppingDuringTheDialHangsUpAndNeverTriesTheModem) {
    ASSERT_TRUE(dialup_.Start({"--step-ms", "100"}));
    SetInteger(kRoot, kUserInfo, "TRYMODEMCHECK", 1);
    // The user presses "종 료" once the service is authenticating.
    RunOnClock(OpKind::Receive, [this](TransferRun& run) {
        // Installed after Open, this hook replaces the one from SetUp; it still advances the
        // clock, then closes the run once the authentication state has been said.
        display_.onPump = [this, &run] {
            clock_.AdvanceSeconds(1);
            if (Said("PPP서버와 인증을 하고 있습니다.")) run.Close();
        };
    });
    // Closing gives the user-stop notice; the dial never completes, the modem is never tried, and
    // the connection and entry are released.
    EXPECT_TRUE(Said("사용자 요청으로 시스템이 종료되었습니다."));
    EXPECT_FALSE(Said("PPP서버에 연결성공"));
    EXPECT_FALSE(Said("PPP접속 실패로 모뎀접속을 시도합니다."));
    EXPECT_TRUE(dialup_.Connections().empty());
    EXPECT_FALSE(dialup_.HasEntry(kEntry));
    EXPECT_TRUE(display_.closed);
}

}  // namespace
}  // namespace keelbox::testing
