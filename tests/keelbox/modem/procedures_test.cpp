// The modem procedures: the hang-up through the modem's command mode, the send-and-wait
// exchange in its 3-second slices, and the line check.

#include <gtest/gtest.h>

#include "tests/keelbox/modem/modem_fixture.h"

namespace keelbox::testing {
namespace {

using Kind = PortRequest::Kind;

// Turns a yes/no procedure into an int job for the rig: true gives 1 and false gives 0, so neither
// can be mistaken for RunJob's -1000, which means the job never returned.
ModemTask<int> AsNumber(ModemTask<bool> task) {
    co_return (co_await task) ? 1 : 0;
}

// One hang-up attempt as the rig records it: DTR dropped and raised, then three separate writes of
// "+". Each plus is its own request, so the rig can answer each one apart.
std::vector<PortRequest> PlusesAfterDtr() {
    return {PortRequest::Dtr(false), PortRequest::Dtr(true), PortRequest::Written("+"),
            PortRequest::Written("+"), PortRequest::Written("+")};
}

TEST(HangUp, LeavesTheLineThroughCommandModeEvenAfterACancel) {
    ModemRig rig;
    // The cancel comes before the job starts, yet the hang-up still goes through its command-mode
    // exchange.
    rig.port.Cancel();
    // The first two pluses get empty replies, so only the third is answered with OK; the ATH0
    // reply echoes the command before its OK.
    rig.replies["+"] = {"", "", "\r\nOK\r\n"};
    rig.replies["ATH0\r"] = {"ATH0\r\r\nOK\r\n"};
    EXPECT_EQ(rig.RunJob(AsNumber(rig.interpreter.HangUp())), 1);
    std::vector<PortRequest> expected = PlusesAfterDtr();
    expected.push_back(PortRequest::Written("ATH0\r"));
    EXPECT_EQ(rig.requests, expected);
    EXPECT_EQ(rig.elapsed, 800ms);
    EXPECT_EQ(rig.host.Texts(ScriptReport::Information),
              std::vector<std::string>{"접속이 단절되었습니다."});
}

TEST(HangUp, ASilentModemIsTriedThreeTimesThenThePortHangsUp) {
    ModemRig rig;
    EXPECT_EQ(rig.RunJob(AsNumber(rig.interpreter.HangUp())), 0);
    std::vector<PortRequest> expected;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<PortRequest> one = PlusesAfterDtr();
        expected.insert(expected.end(), one.begin(), one.end());
    }
    expected.push_back(PortRequest::Of(Kind::HangUp));
    EXPECT_EQ(rig.requests, expected);
    // The rig's clock jumps to each deadline, so each silent attempt costs 200 ms, 400 ms and a
    // 3-second wait: three attempts make 10,800 ms.
    EXPECT_EQ(rig.elapsed, 3 * (200ms + 400ms + 3000ms));
    EXPECT_TRUE(rig.host.reports.empty());
}

// With the third signal off, only the first attempt's pluses are written; with the first signal
// off, nothing is written at all.
TEST(HangUp, StopsWhenTheLineIsNoLongerHeldOrHasNoCarrier) {
    ModemRig released;
    released.port.SetSignals({true, true, false});
    EXPECT_EQ(released.RunJob(AsNumber(released.interpreter.HangUp())), 0);
    EXPECT_EQ(released.requests, PlusesAfterDtr());

    ModemRig dropped;
    dropped.port.SetSignals({false, true, true});
    EXPECT_EQ(dropped.RunJob(AsNumber(dropped.interpreter.HangUp())), 0);
    EXPECT_TRUE(dropped.requests.empty());
}

struct ExchangeCase {
    int waitSeconds;
    std::optional<ModemMillis> answerAt;
    int result;
    ModemMillis elapsed;
};

TEST(SendAndWait, WritesOnceAndWaitsInSlicesWhileTheWaitSecondsLast) {
    const ExchangeCase cases[] = {
        {2, std::nullopt, -1, 3000ms},  // the default: one 3-second wait
        {5, 4000ms, 1, 4000ms},         // an answer in the second slice is taken
        {5, std::nullopt, -1, 6000ms},  // the slice that ends past 5 seconds is the last
        {5, 6500ms, -1, 6000ms},
        {3, std::nullopt, -1, 6000ms},  // a slice ending right at the wait seconds is not the last
    };
    // Slices are 3 s long. With 5 wait seconds, the first slice ends at 3000 ms, short of 5 s, so
    // a second slice runs and ends at 6000 ms. An answer at 6500 ms therefore comes too late, and
    // the result is -1.
    for (const ExchangeCase& c : cases) {
        ModemRig rig;
        // SETWSEC is run through a script on the same interpreter, so its wait seconds still hold
        // for the SendAndWait job that follows.
        ASSERT_EQ(rig.RunScript("SETWSEC " + std::to_string(c.waitSeconds) + "\n"), 1);
        if (c.answerAt) rig.timed.push_back({*c.answerAt, "\r\nNAK\r\n"});
        // NAK is the second expected text, so a caught answer gives 1; a wait that runs out gives
        // -1.
        EXPECT_EQ(rig.RunJob(rig.interpreter.SendAndWait("VERSION1\r", {"ACK", "NAK"})), c.result);
        EXPECT_EQ(rig.writes, std::vector<std::string>{"VERSION1\r"});
        EXPECT_EQ(rig.elapsed, c.elapsed);
    }
}

TEST(SendAndWait, WritesNothingWithoutCarrierOrDtr) {
    for (LineSignals signals : {LineSignals{false, true, true}, LineSignals{true, false, true}}) {
        ModemRig rig;
        rig.port.SetSignals(signals);
        EXPECT_EQ(rig.RunJob(rig.interpreter.SendAndWait("SZ\r", {"ACK"})), -1);
        EXPECT_TRUE(rig.requests.empty());
    }
}

// Each unanswered carriage return costs a 10-second wait. The live line's NAK answers the second
// return at once, which ends the check at 10 s; the dead line's three returns take 30 s.
TEST(LineCheck, TheHostAnswersACarriageReturnWithNak) {
    ModemRig alive;
    alive.replies["\r"] = {"", "NAK\r\n"};
    EXPECT_EQ(alive.RunJob(AsNumber(alive.interpreter.LineCheck())), 1);
    EXPECT_EQ(alive.writes, std::vector<std::string>(2, "\r"));
    EXPECT_EQ(alive.elapsed, 10000ms);

    ModemRig dead;
    EXPECT_EQ(dead.RunJob(AsNumber(dead.interpreter.LineCheck())), 0);
    EXPECT_EQ(dead.writes, std::vector<std::string>(3, "\r"));
    EXPECT_EQ(dead.elapsed, 30000ms);
}

}  // namespace
}  // namespace keelbox::testing
