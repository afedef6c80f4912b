// Scripts run against a scripted modem: waits that find their text or time out, labels that
// retry until their pass counter gives up, jumps, substitutions, the results of a run and
// what it reports.

#include <gtest/gtest.h>

#include "platform/text/cp949.h"
#include "tests/keelbox/modem/modem_fixture.h"

namespace keelbox::testing {
namespace {

using Kind = PortRequest::Kind;
using platform::text::ToCp949;

// These values feed the script variables: the login id and password, and the first and second
// phone numbers used when dialling.
ModemCallConfig Config() {
    ModemCallConfig config;
    config.loginId = "user01";
    config.password = "secret";
    config.phone1 = "0123";
    config.phone2 = "0456";
    return config;
}

// WAITSTR pairs each text with a label: CONNECT goes to ONLINE, and BUSY and NO CARRIER go to
// GIVEUP. A time-out falls through to the MESSAGE line.
constexpr const char* kDialScript =
    "SENDSTR ?MINIT\n"
    "WAITSTR OK\n"
    "SENDSTR ?DIALNO\n"
    "WAITSTR CONNECT ONLINE BUSY GIVEUP \"NO CARRIER\" GIVEUP\n"
    "MESSAGE \"no answer\"\n"
    "LABEL GIVEUP\n"
    "QUIT\n"
    "LABEL ONLINE\n"
    "SENDSTR ?LOGNID\n"
    "SENDSTR ?PASSWD\n";

struct DialCase {
    const char* answer;
    std::vector<std::string> writes;
    std::vector<std::string> lines;
};

// ?DIALNO sends "ATDT" plus the first number and reports attempt 1. Only a CONNECT answer goes on
// to send the login id and password.
TEST(ScriptRun, AWaitJumpsToTheLabelOfTheTextThatArrived) {
    const std::vector<std::string> dialled{"at&c1x3m3l3\r", "ATDT0123\r"};
    const DialCase cases[] = {
        {"\r\nCONNECT 9600\r\n", {"at&c1x3m3l3\r", "ATDT0123\r", "user01\r", "secret\r"}, {}},
        {"\r\nBUSY\r\n", dialled, {}},
        {"\r\nNO CARRIER\r\n", dialled, {}},
        {"", dialled, {"no answer"}},
    };
    for (const DialCase& c : cases) {
        for (bool byteByByte : {false, true}) {
            ModemRig rig;
            rig.byteByByte = byteByByte;
            // The scripted modem echoes the init command before its OK, and the wait for OK must
            // find it past the echo.
            rig.replies["at&c1x3m3l3\r"] = {"at&c1x3m3l3\r\r\nOK\r\n"};
            rig.replies["ATDT0123\r"] = {c.answer};
            EXPECT_EQ(rig.RunScript(kDialScript, Config()), script_result::kDone) << c.answer;
            EXPECT_EQ(rig.writes, c.writes) << c.answer;
            EXPECT_EQ(rig.ListLines(), c.lines) << c.answer;
            EXPECT_EQ(rig.host.Texts(ScriptReport::Information),
                      std::vector<std::string>{"접속 전화번호 [ 0123 ] 1번째시도"});
        }
    }
}

// With no retry label, a time-out simply runs the next line. The default wait is two seconds.
TEST(ScriptRun, ATimeOutWithoutARetryLabelGoesOnWithTheNextLine) {
    ModemRig rig;
    EXPECT_EQ(rig.RunScript("WAITSTR NEVER\nMESSAGE after\n"), script_result::kDone);
    EXPECT_EQ(rig.ListLines(), std::vector<std::string>{"after"});
    EXPECT_EQ(rig.elapsed, 2000ms);  // two wait seconds until SETWSEC changes them
}

constexpr const char* kRedialScript =
    "SETWSEC 5\n"
    "LABEL REDIAL 3\n"
    "SENDSTR ?DIALNO\n"
    "WAITSTR CONNECT\n"
    "QUIT\n";

// LABEL REDIAL 3 lets the label be passed three times. Three five-second waits make 15 s. Giving
// up the first number moves the dial state to SecondNumber, resets the attempt count and returns
// kDialLimitReached.
TEST(ScriptRun, ALabelRetriesUntilItsPassCounterGivesUpTheNumber) {
    ModemRig rig;
    rig.interpreter.ResetCall();
    EXPECT_EQ(rig.RunScript(kRedialScript, Config()), script_result::kDialLimitReached);
    EXPECT_EQ(rig.writes, std::vector<std::string>(3, "ATDT0123\r"));
    EXPECT_EQ(rig.elapsed, 15000ms);
    EXPECT_EQ(rig.interpreter.GetDialState(), DialState::SecondNumber);
    EXPECT_EQ(rig.interpreter.DialAttempts(), 0);
    EXPECT_EQ(rig.interpreter.WaitSeconds(), 5);

    // The second run of the call dials the second number; giving that up ends the dialling.
    rig.writes.clear();
    // The first two dials get no answer and the third connects, so this run ends at QUIT with
    // kDone.
    rig.replies["ATDT0456\r"] = {"", "", "CONNECT 2400\r\n"};
    rig.interpreter.SetDialState(DialState::SecondNumber);
    EXPECT_EQ(rig.RunScript(kRedialScript, Config()), script_result::kDone);
    EXPECT_EQ(rig.writes, std::vector<std::string>(3, "ATDT0456\r"));

    rig.writes.clear();
    EXPECT_EQ(rig.RunScript(kRedialScript, Config()), script_result::kDialLimitReached);
    EXPECT_EQ(rig.interpreter.GetDialState(), DialState::Connected);
}

// A retry label other than the dial label running out hangs up and returns kDisconnected, and the
// dial state stays on the first number. "?|" is no variable, so "user?" is sent with '|' turned
// into CR.
TEST(ScriptRun, ALabelLimitWithFewerDialsEndsTheConnection) {
    ModemRig rig;
    rig.interpreter.ResetCall();
    const int result = rig.RunScript(
        "SENDSTR ?DIALNO\n"
        "LABEL LOGIN 2\n"
        "SENDSTR \"user?|\"\n"
        "WAITSTR \"ID:\"\n",
        Config());
    EXPECT_EQ(result, script_result::kDisconnected);
    EXPECT_EQ(rig.writes, (std::vector<std::string>{"ATDT0123\r", "user?\r", "user?\r"}));
    EXPECT_EQ(rig.requests.back(), PortRequest::Of(Kind::HangUp));
    EXPECT_EQ(rig.host.Texts(ScriptReport::Information),
              (std::vector<std::string>{"접속 전화번호 [ 0123 ] 1번째시도",
                                        "스크립트: 시스템을 강제 단절합니다."}));
    EXPECT_EQ(rig.host.Texts(ScriptReport::ErrorWithIcon),
              std::vector<std::string>{
                  "스크립트 처리오류: LABEL LOGIN\n망접속에 실패했습니다. 다시 시도하십시요."});
    EXPECT_EQ(rig.interpreter.GetDialState(), DialState::FirstNumber);
}

struct FlowCase {
    FlowCase(const char* n, const char* s, int r, std::vector<std::string> l, std::string e = {})
        : name(n), script(s), result(r), lines(std::move(l)), error(std::move(e)) {}
    const char* name;
    const char* script;
    int result;
    std::vector<std::string> lines;  // MESSAGE lines, in order
    std::string error;               // the error report, if any
};

class ScriptFlow : public ::testing::TestWithParam<FlowCase> {};

// Result 1 means the script ran to its end or QUIT, and -1 means a line failed with the error
// report. -10 appears when a retry label runs out.
TEST_P(ScriptFlow, FollowsJumpsAndLabels) {
    const FlowCase& c = GetParam();
    ModemRig rig;
    EXPECT_EQ(rig.RunScript(c.script), c.result);
    EXPECT_EQ(rig.ListLines(), c.lines);
    const std::vector<std::string> errors = rig.host.Texts(ScriptReport::Error);
    EXPECT_EQ(errors,
              c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
}

// A JUMP goes to the first of two labels with the same name. An empty JUMP goes to the SETWJMP
// label if one is set, and otherwise goes on. SETWJMP upper-cases its label, so a lower-case LABEL
// never matches it. Labels of 15 characters work, and 16 fail on their own line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptFlow,
    ::testing::Values(
        FlowCase{"JumpGoesToTheFirstOfTwoLabels",
                 "JUMP A\nLABEL A\nMESSAGE first\nQUIT\nLABEL A\nMESSAGE second\n",
                 1,
                 {"first"}},
        FlowCase{
            "JumpWithoutArgumentFails", "JUMP\nMESSAGE no\n", -1, {}, "스크립트 오류: JUMP  !"},
        FlowCase{
            "JumpToAnUnknownLabelFails", "JUMP NOWHERE\n", -1, {}, "스크립트 오류: JUMP NOWHERE !"},
        FlowCase{"EmptyJumpWithoutRetryLabelGoesOn", "JUMP \"\"\nMESSAGE next\n", 1, {"next"}},
        FlowCase{"EmptyJumpGoesToTheRetryLabel",
                 "SETWJMP BACK\nJUMP \"\"\nMESSAGE skipped\nLABEL BACK\nMESSAGE back\n",
                 1,
                 {"back"}},
        FlowCase{"WaitTimeOutGoesToTheRetryLabel",
                 "LABEL AGAIN 2\nMESSAGE try\nWAITSTR NEVER\nMESSAGE after\n",
                 -10,
                 {"try", "try"}},
        FlowCase{"SetWaitJumpUpperCasesItsLabel",
                 "SETWJMP back\nLABEL back\n",
                 -1,
                 {},
                 "스크립트 오류: SETWJMP BACK !"},
        FlowCase{"SetWaitJumpWithoutLabelDoesNothing", "SETWJMP\nMESSAGE on\n", 1, {"on"}},
        FlowCase{"ClearRetryJumps", "CLRETRY B\nMESSAGE no\nLABEL B\nMESSAGE yes\n", 1, {"yes"}},
        FlowCase{
            "ClearRetryRefusesAnEmptyLabel", "CLRETRY \"\"\n", -1, {}, "스크립트 오류: CLRETRY  !"},
        FlowCase{"FifteenCharacterLabelIsFound",
                 "JUMP ABCDEFGHIJKLMNO\nMESSAGE no\nLABEL ABCDEFGHIJKLMNO\n",
                 1,
                 {}},
        FlowCase{"SixteenCharacterLabelIsNeverFound",
                 "JUMP ABCDEFGHIJKLMNOP\nLABEL ABCDEFGHIJKLMNOP\n",
                 -1,
                 {},
                 "스크립트 오류: JUMP ABCDEFGHIJKLMNOP !"},
        FlowCase{"SixteenCharacterLabelFailsItsOwnLine",
                 "LABEL ABCDEFGHIJKLMNOP\n",
                 -1,
                 {},
                 "스크립트 오류: LABEL ABCDEFGHIJKLMNOP !"},
        FlowCase{"LabelWithoutNameFails", "LABEL\n", -1, {}, "스크립트 오류: LABEL  !"},
        FlowCase{"WaitWithoutTextFails", "WAITSTR \"\" A\n", -1, {}, "스크립트 오류: WAITSTR  !"},
        FlowCase{"QuitEndsTheRun", "QUIT\nMESSAGE no\n", 1, {}},
        FlowCase{"MissingArgumentsFail", "MESSAGE\n", -1, {}, "스크립트 오류: MESSAGE  !"},
        FlowCase{"OldCommandsDoNothing",
                 "# x\nECHO a\nHOOKON\nRECVSTR\nEXIT\nLOGCONN\nSENDDIR\nRECVDIR\nICCARD\n"
                 "MESSAGE end\n",
                 1,
                 {"end"}},
        FlowCase{"OnlyCommentsRunToTheEnd", "# nothing here\n", 1, {}}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

struct SendCase {
    const char* argument;
    DialState dial;
    std::string written;  // nothing written when empty
};

// Each SENDSTR first clears the input and then the output. An unknown variable writes nothing. The
// second number is dialled in both the SecondNumber and Connected states.
TEST(ScriptRun, SendStringSubstitutesVariablesAfterClearingBothBuffers) {
    const SendCase cases[] = {
        {"ATZ|", DialState::FirstNumber, "ATZ\r"},
        {"a|b|", DialState::FirstNumber, "a\rb\r"},
        {"?LOGNID", DialState::FirstNumber, "user01\r"},
        {"?PASSWD", DialState::FirstNumber, "secret\r"},
        {"?MINIT", DialState::FirstNumber, "at&c1x3m3l3\r"},
        {"?DIALNOW", DialState::FirstNumber, "ATDT0123\r"},
        {"?DIALNO", DialState::SecondNumber, "ATDT0456\r"},
        {"?DIALNO", DialState::Connected, "ATDT0456\r"},
        {"?NOSUCH", DialState::FirstNumber, ""},
    };
    for (const SendCase& c : cases) {
        ModemRig rig;
        rig.interpreter.SetDialState(c.dial);
        EXPECT_EQ(rig.RunScript(std::string("SENDSTR ") + c.argument + "\n", Config()), 1);
        std::vector<PortRequest> expected{PortRequest::Of(Kind::ClearInput),
                                          PortRequest::Of(Kind::ClearOutput)};
        if (!c.written.empty()) expected.push_back(PortRequest::Written(c.written));
        EXPECT_EQ(rig.requests, expected) << c.argument;
    }
}

// Bytes already received hold the challenge: the wait finds the prompt text, and the digits after
// it are handed to the host. Each ?OTPRES writes the host's next answer with a CR. The first
// prompt adds an introductory error report, and the refusal text adds a retry report. The second
// prompt reuses the same challenge.
TEST(ScriptRun, OneTimePasswordTakesTheChallengeAndWritesTheAnswer) {
    ModemRig rig;
    rig.host.passwords = {"654321", "111111"};
    rig.Send(ToCp949("Welcome\r\n## GSK 단말기에 81726354을 입력하십시오\r\n"));
    rig.replies["654321\r"] = {ToCp949("인증실패\r\n")};
    const std::string script = ToCp949(
        "LABEL CHALLENGE\n"
        "WAITSTR \"## GSK 단말기에 \" X OK DONE\n"
        "SENDSTR ?OTPRES\n"
        "WAITSTR 인증실패 X OK DONE\n"
        "MESSAGE refused\n"
        "SENDSTR ?OTPRES\n"
        "LABEL DONE\n");
    EXPECT_EQ(rig.RunScript(script), 1);
    EXPECT_EQ(rig.host.challenges, (std::vector<std::string>{"81726354", "81726354"}));
    EXPECT_EQ(rig.writes, (std::vector<std::string>{"654321\r", "111111\r"}));
    EXPECT_EQ(rig.host.Texts(ScriptReport::Error),
              (std::vector<std::string>{"귀하는 Glintar Secret Key(GSK) 사용자입니다.",
                                        "GSK 결과값 오류 입니다. 다시 입력하여 주십시오."}));
    EXPECT_EQ(rig.ListLines(), std::vector<std::string>{"refused"});
    EXPECT_EQ(rig.interpreter.PasswordPrompts(), 2);
}

// The first two refusals ask for another try. The third reports that authentication failed.
TEST(ScriptRun, AuthenticationFailureIsReportedFromTheThirdPrompt) {
    ModemRig rig;
    rig.host.passwords = {"1", "2", "3"};
    for (const char* answer : {"1\r", "2\r", "3\r"})
        rig.replies[answer] = {ToCp949("인증실패")};
    const std::string attempt = ToCp949("SENDSTR ?OTPRES\nWAITSTR 인증실패\n");
    EXPECT_EQ(rig.RunScript(attempt + attempt + attempt), 1);
    EXPECT_EQ(rig.host.Texts(ScriptReport::Error),
              (std::vector<std::string>{"GSK 결과값 오류 입니다. 다시 입력하여 주십시오.",
                                        "GSK 결과값 오류 입니다. 다시 입력하여 주십시오.",
                                        "GSK 인증 실패입니다."}));
}

// The prompt ends cancelled here. Three "+" escapes are written, the modem answers OK only after
// the third, and ATH0 hangs up. The run then ends with kOtpCancelled before MESSAGE.
TEST(ScriptRun, CancelledPasswordPromptHangsUpAndEnds) {
    ModemRig rig;
    rig.replies["+"] = {"", "", "\r\nOK\r\n"};
    rig.replies["ATH0\r"] = {"\r\nOK\r\n"};
    EXPECT_EQ(rig.RunScript("SENDSTR ?OTPRES\nMESSAGE no\n"), script_result::kOtpCancelled);
    EXPECT_EQ(rig.writes, (std::vector<std::string>{"+", "+", "+", "ATH0\r"}));
    EXPECT_EQ(rig.host.Texts(ScriptReport::Information),
              std::vector<std::string>{"접속이 단절되었습니다."});
    EXPECT_TRUE(rig.ListLines().empty());
}

// Each ASK is listed with an "ASK: " prefix. A yes goes on, while a no writes "N", hangs up and
// returns -10.
TEST(ScriptRun, AskNoAnswersTheHostAndEndsTheConnection) {
    ModemRig rig;
    rig.host.yesNo = {true, false};
    rig.replies["N"] = {"ACK\r\n"};
    EXPECT_EQ(rig.RunScript("ASK \"go on?\"\nASK \"really?\"\nMESSAGE no\n"), -10);
    EXPECT_EQ(rig.ListLines(), (std::vector<std::string>{"ASK: go on?", "ASK: really?"}));
    EXPECT_EQ(rig.writes, std::vector<std::string>{"N"});
    EXPECT_EQ(rig.requests.back(), PortRequest::Of(Kind::HangUp));
}

// WARNING lists its text, reports the forced disconnect and the error, and ends with -10.
TEST(ScriptRun, WarningEndsTheCallWithItsText) {
    ModemRig rig;
    rig.interpreter.Outcome().sent = true;  // the warning shows even after a send
    EXPECT_EQ(rig.RunScript(ToCp949("WARNING \"회선 점검중\"\nMESSAGE no\n")), -10);
    EXPECT_EQ(rig.ListLines(), std::vector<std::string>{"회선 점검중"});
    EXPECT_EQ(rig.host.Texts(ScriptReport::Information),
              (std::vector<std::string>{"스크립트: 시스템을 강제 단절합니다.",
                                        "스크립트 처리오류: WARNING 회선 점검중"}));
    EXPECT_EQ(rig.host.Texts(ScriptReport::ErrorWithIcon), std::vector<std::string>{"회선 점검중"});
}

// Once a receive has succeeded, a failing line still returns -1 but reports nothing.
TEST(ScriptRun, AFailingLineIsSilentOnceATransferSucceeded) {
    ModemRig rig;
    rig.interpreter.Outcome().received = true;
    EXPECT_EQ(rig.RunScript("JUMP\n"), -1);
    EXPECT_TRUE(rig.host.reports.empty());
}

// A table line whose name is no known command stops the run with -1 and the syntax-error report.
TEST(ScriptRun, ALineWithoutAKnownCommandStopsTheRun) {
    ModemRig rig;
    ScriptTable table;
    table.lines.emplace_back().name = "BOGUS";
    rig.port.Run(rig.interpreter.RunScriptTable(std::move(table), {}, 20));
    ASSERT_TRUE(rig.port.Finished());
    EXPECT_EQ(rig.port.Result(), -1);
    EXPECT_EQ(rig.host.Texts(ScriptReport::Error),
              std::vector<std::string>{"스크립트 구문 오류[ES]"});
}

// With DISPLAY on, each following line is listed as "NAME  args  " before it runs, until DISPLAY
// without arguments turns it off. BEEP 0 and -1 send no tone, and BEEP 2 sends one. The run's
// elapsed time totals 5 s. BEEP and DELAY without an argument fail.
TEST(ScriptRun, TraceProgressPausesAndTones) {
    ModemRig rig;
    const int result = rig.RunScript(
        "DISPLAY on\n"
        "MESSAGE hi\n"
        "BEEP 0\n"
        "BEEP -1\n"
        "BEEP 2\n"
        "DELAY 3\n"
        "DISPLAY\n"
        "MESSAGE bye\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rig.ListLines(),
              (std::vector<std::string>{"MESSAGE  hi  ", "hi", "BEEP  0  ", "BEEP  -1  ",
                                        "BEEP  2  ", "DELAY  3  ", "DISPLAY  ", "bye"}));
    EXPECT_EQ(rig.host.progress, (std::vector<int>{0, 11, 23, 35, 47, 59, 71, 83}));
    EXPECT_EQ(rig.requests, std::vector<PortRequest>{PortRequest::Tone(2)});
    EXPECT_EQ(rig.elapsed, 5000ms);
    EXPECT_EQ(rig.RunScript("BEEP\n"), -1);
    EXPECT_EQ(rig.RunScript("DELAY\n"), -1);
}

// Cancel during a wait ends the run at once with kCancelled and no report.
TEST(ScriptRun, CancelEndsTheRunAtTheNextLine) {
    ModemRig rig;
    rig.port.Run(
        rig.interpreter.RunScriptTable(*ParseScript("WAITSTR NEVER\nMESSAGE no\n").table, {}, 20));
    rig.port.Cancel();
    ASSERT_TRUE(rig.port.Finished());
    EXPECT_EQ(rig.port.Result(), script_result::kCancelled);
    EXPECT_TRUE(rig.host.reports.empty());
}

// A loop of labels and jumps yields to the engine with a zero deadline between lines. Without a
// cancel, advancing just goes on; after one, the next step ends with kCancelled.
TEST(ScriptRun, AScriptThatOnlyJumpsStillLetsTheCancelThrough) {
    ModemRig rig;
    rig.port.Run(rig.interpreter.RunScriptTable(*ParseScript("LABEL L\nJUMP L\n").table, {}, 20));
    EXPECT_EQ(rig.port.GetState(), ModemEngine::State::Yielding);
    EXPECT_EQ(rig.port.TimeToDeadline(), 0ms);
    rig.port.Advance(0ms);
    EXPECT_FALSE(rig.port.Finished());
    rig.port.Cancel();
    rig.port.Advance(0ms);
    ASSERT_TRUE(rig.port.Finished());
    EXPECT_EQ(rig.port.Result(), script_result::kCancelled);
}

// Records the dial state seen when a transfer command runs and returns a fixed result.
class FixedTransfers : public ScriptTransfers {
public:
    explicit FixedTransfers(ModemRig& rig, int result) : rig_(rig), result_(result) {}
    std::vector<DialState> seen;
    ModemTask<int> Run(const ScriptLine&) override {
        seen.push_back(rig_.interpreter.GetDialState());
        co_return result_;
    }

private:
    ModemRig& rig_;
    int result_;
};

// SNDFILE, RCVFILE and RCVRSLT see the state already set to Connected. INFORMA sees the
// first-number state and sets Connected after it. A result of 1 lets the run go on, while 0 or a
// negative result ends it with that value. -97 also aborts the transfer and reports a send error.
TEST(ScriptRun, TransferCommandsConnectAndTheirResultsEndTheRun) {
    struct Case {
        const char* script;
        int transferResult;
        int result;
        DialState seen;
    };
    const Case cases[] = {
        {"SNDFILE x\n", 1, 1, DialState::Connected},
        {"RCVFILE x y\n", 1, 1, DialState::Connected},
        {"RCVRSLT x y\n", 1, 1, DialState::Connected},
        {"INFORMA\n", 1, 1, DialState::FirstNumber},  // connected once it is done
        {"SNDFILE x\nMESSAGE no\n", 0, 0, DialState::Connected},
        {"SNDFILE x\nMESSAGE no\n", -97, -97, DialState::Connected},
    };
    for (const Case& c : cases) {
        ModemRig rig;
        FixedTransfers transfers(rig, c.transferResult);
        rig.interpreter.SetTransfers(&transfers);
        EXPECT_EQ(rig.RunScript(c.script), c.result) << c.script;
        EXPECT_EQ(transfers.seen, std::vector<DialState>{c.seen}) << c.script;
        EXPECT_EQ(rig.interpreter.GetDialState(), DialState::Connected) << c.script;
        EXPECT_TRUE(rig.ListLines().empty());
        if (c.result == -97) {
            EXPECT_EQ(rig.requests, std::vector<PortRequest>{PortRequest::Of(Kind::AbortTransfer)});
            EXPECT_EQ(rig.host.Texts(ScriptReport::ErrorWithIcon),
                      std::vector<std::string>{"송신 오류발생(SNDFILE)"});
        }
    }
}

}  // namespace
}  // namespace keelbox::testing
