// The engine under the interpreter: which text a wait finds in bytes split anywhere, what
// stays for the next wait, time-outs on the test's clock, cancel and the port requests.

#include <gtest/gtest.h>

#include "keelbox/modem/modem_engine.h"

namespace keelbox {
namespace {

using namespace std::chrono_literals;

// Wraps one Wait in a task the engine can run. Its result is the index of the text found, or -1 on
// time-out or cancel.
ModemTask<int> WaitOnce(ModemEngine& port, std::vector<std::string> texts, ModemMillis timeout,
                        bool cancellable = true) {
    co_return co_await port.Wait(std::move(texts), timeout, cancellable);
}

// Combines two waits as a * 10 + b. For example, a time-out (-1) then a find at index 0 gives -10.
ModemTask<int> WaitTwice(ModemEngine& port, std::vector<std::string> first,
                         std::vector<std::string> second) {
    const int a = co_await port.Wait(std::move(first), 1000ms);
    const int b = co_await port.Wait(std::move(second), 1000ms);
    co_return a * 10 + b;
}

// found is the index Wait returns, and received is the engine's ReceivedText once the wait ends.
struct MatchCase {
    std::vector<std::string> texts;
    std::string input;
    int found;
    std::string received;
};

// Matching stops at the first byte that completes any text. "CONNECT" completes before "CONNECT
// 9600", so index 1 wins and nothing after it is read.
TEST(ModemWait, FindsTheTextWhoseLastByteArrivesFirstInAnySplit) {
    const MatchCase cases[] = {
        {{"CONNECT 9600", "CONNECT"}, "\r\nCONNECT 9600\r\n", 1, "\r\nCONNECT"},
        {{"BUSY", "NO CARRIER"}, "xxNO CARRIERxxBUSY", 1, "xxNO CARRIER"},
        {{"OK", "K"}, "OK", 0, "OK"},  // a tie goes to the text listed first
        {{"", "OK"}, "OK", 1, "OK"},   // an empty text is never found
        {{"user@host", "host"}, "user@host", 0, "user@host"},  // '@' is part of a text
    };
    for (const MatchCase& c : cases) {
        // Each case is fed whole, one byte at a time, and in 3-byte pieces, and must give the same
        // result.
        for (std::size_t piece : {c.input.size(), std::size_t{1}, std::size_t{3}}) {
            ModemEngine port;
            port.Run(WaitOnce(port, c.texts, 1000ms));
            for (std::size_t at = 0; at < c.input.size() && !port.Finished(); at += piece)
                port.Feed(std::string_view(c.input).substr(at, piece));
            ASSERT_TRUE(port.Finished()) << c.input;
            EXPECT_EQ(port.Result(), c.found) << c.input << " in pieces of " << piece;
            EXPECT_EQ(port.ReceivedText(), c.received) << c.input;
        }
    }
}

// Bytes fed before Run are searched by the first wait. What follows "OK" stays for the second
// wait, which finds "login:". ReceivedText holds only what the second wait read.
TEST(ModemWait, BytesBeforeTheWaitCountAndWhatFollowsTheTextStays) {
    ModemEngine port;
    port.Feed("OK\r\nlogin:");
    port.Run(WaitTwice(port, {"OK"}, {"login:"}));
    ASSERT_TRUE(port.Finished());
    EXPECT_EQ(port.Result(), 0);  // both found, neither timed out
    EXPECT_EQ(port.ReceivedText(), "\r\nlogin:");
}

TEST(ModemWait, TimesOutOnTheClockAndKeepsABeginningForTheNextWait) {
    ModemEngine port;
    port.Run(WaitTwice(port, {"ACK"}, {"ACK"}));
    port.Feed("xxxxAC");
    // Feeding bytes does not move the deadline, which stays one second from when the wait began.
    EXPECT_EQ(port.TimeToDeadline(), 1000ms);
    port.Advance(999ms);
    EXPECT_FALSE(port.Finished());
    port.Advance(1ms);  // the first wait times out; the second starts now
    EXPECT_EQ(port.GetState(), ModemEngine::State::Waiting);
    // The unmatched "AC" kept from the timed-out wait joins this "K" to complete "ACK".
    port.Feed("K");
    ASSERT_TRUE(port.Finished());
    EXPECT_EQ(port.Result(), -1 * 10 + 0);  // the first timed out, the second found ACK
}

TEST(ModemWait, AnOverflowingInputKeepsItsNewestBytes) {
    ModemEngine port;
    // Input past kInputLimit drops the oldest bytes, so "OK" survives and the buffer stays at the
    // limit.
    port.Feed(std::string(ModemEngine::kInputLimit, 'x'));
    port.Feed("OK");
    port.Run(WaitOnce(port, {"OK"}, 1000ms));
    ASSERT_TRUE(port.Finished());
    EXPECT_EQ(port.Result(), 0);
    EXPECT_EQ(port.ReceivedText().size(), ModemEngine::kInputLimit);
}

// Cancel has no effect on a wait started as not cancellable. ResetCancel clears the flag before
// the next run, and a cancellable wait then ends with -1 at once.
TEST(ModemWait, CancelEndsOnlyACancellableWait) {
    ModemEngine port;
    port.Run(WaitOnce(port, {"OK"}, 5000ms, false));
    port.Cancel();
    EXPECT_FALSE(port.Finished());
    port.Feed("OK");
    EXPECT_EQ(port.Result(), 0);

    port.ResetCancel();
    port.Run(WaitOnce(port, {"OK"}, 5000ms));
    port.Cancel();
    ASSERT_TRUE(port.Finished());
    EXPECT_EQ(port.Result(), -1);
}

ModemTask<int> SendOneFile(ModemEngine& port) {
    co_return co_await port.Transfer(
        PortRequest::Transfer(PortRequest::Kind::SendFile, "OUT/SENDFILE.TMP"));
}

// A transfer posts one request and waits with no deadline. Input, time and Cancel do not end it,
// and neither does a report whose first field is 1. The report with 0 ends it with result 0 and is
// kept as LastTransfer.
TEST(ModemTransfer, WaitsForTheSerialLayerToReportTheEnd) {
    ModemEngine port;
    port.Run(SendOneFile(port));
    EXPECT_EQ(port.TakeRequests(), std::vector<PortRequest>{PortRequest::Transfer(
                                       PortRequest::Kind::SendFile, "OUT/SENDFILE.TMP")});
    EXPECT_EQ(port.GetState(), ModemEngine::State::Transferring);
    EXPECT_FALSE(port.TimeToDeadline());
    port.Feed("OK");
    port.Advance(3600s);
    port.Cancel();
    port.OnTransferEnded({1, 10, 100});  // still running
    EXPECT_FALSE(port.Finished());
    port.OnTransferEnded({0, 100, 100});
    ASSERT_TRUE(port.Finished());
    EXPECT_EQ(port.Result(), 0);
    EXPECT_EQ(port.LastTransfer().bytes, 100u);
    EXPECT_EQ(port.LastTransfer().fileSize, 100u);
}

// Back-to-back writes merge into one Written request ("AT" + "Z\r"), and any other request breaks
// the run. ClearOutput is queued as a request, so "first" is still sent. TakeRequests empties the
// queue.
TEST(ModemRequests, ComeOutInOrderAndClearingOutputKeepsEarlierWrites) {
    ModemEngine port;
    port.Write("AT");
    port.Write("Z\r");
    port.SetDtr(false);
    port.Write("first");
    port.ClearOutput();
    port.Write("second");
    const std::vector<PortRequest> expected{
        PortRequest::Written("ATZ\r"), PortRequest::Dtr(false), PortRequest::Written("first"),
        PortRequest::Of(PortRequest::Kind::ClearOutput), PortRequest::Written("second")};
    EXPECT_EQ(port.TakeRequests(), expected);
    EXPECT_FALSE(port.HasRequests());
}

}  // namespace
}  // namespace keelbox
