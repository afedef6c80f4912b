// Modem jobs over a real pseudo-terminal through the line driver: texts both ways, a file
// sent by sz to the other side's rz, a cancel that ends the running transfer's program, and a
// line that goes away in the middle of a wait.
#include "keelbox/modem/modem_line.h"

#include <gtest/gtest.h>

#include <chrono>

#include "keelbox/modem/script_interpreter.h"
#include "keelbox/modem/script_table.h"
#include "tests/keelbox/modem/modem_fixture.h"
#include "tests/platform/serial/pty_peer.h"

namespace keelbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace serial_test;

class ModemLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        ours_ = dir_ / "ours";
        theirs_ = dir_ / "theirs";
        fs::create_directories(ours_);
        fs::create_directories(theirs_);
        ASSERT_TRUE(port_.Open(pty_.name, "9600,n,8,1")) << port_.LastError();
    }

    fs::path dir_;
    fs::path ours_;
    fs::path theirs_;
    PtyPair pty_;
    platform::serial::SerialPort port_;
    ModemEngine engine_;
};

ModemTask<int> AskModem(ModemEngine& engine) {
    engine.Write("AT\r");
    std::vector<std::string> answers{"ERROR", "OK"};
    co_return co_await engine.Wait(std::move(answers), ModemMillis{3000});
}

ModemTask<int> TransferJob(ModemEngine& engine, PortRequest request) {
    co_return co_await engine.Transfer(std::move(request));
}

TEST_F(ModemLineTest, TextsGoBothWays) {
    ASSERT_EQ(::write(pty_.master, "\r\nOK\r\n", 6), 6);
    ModemLine line(engine_, port_, platform::serial::Protocol::Zmodem, {});
    EXPECT_EQ(line.Run(AskModem(engine_)), 1);
    EXPECT_EQ(pty_.ReadSome(), "AT\r");
}

// What a script asks in its last step reaches the port before the run reports, and nothing of
// one call is left over for the next: a text on the last line is written; an ASK answered No
// ends the call with the line hung up.
TEST_F(ModemLineTest, EverythingAScriptAskedIsDoneBeforeItsRunEnds) {
    testing::FakeScriptHost host;  // answers No to every question
    ScriptInterpreter interpreter(engine_, host);
    ModemLine line(engine_, port_, platform::serial::Protocol::Zmodem, {});
    const auto script = [](const char* text) { return std::move(*ParseScript(text).table); };

    EXPECT_EQ(line.Run(interpreter.RunScriptTable(script("SENDSTR \"ATZ|\"\n"), {}, 20)), 1);
    EXPECT_EQ(pty_.ReadSome(), "ATZ\r");

    EXPECT_EQ(line.Run(interpreter.RunScriptTable(script("ASK \"go on?\"\nMESSAGE no\n"), {}, 20)),
              -10);
    EXPECT_FALSE(port_.Signals().held);  // DTR dropped: the modem lets the line go
    EXPECT_FALSE(port_.Signals().dtr);
    EXPECT_EQ(pty_.ReadSome(), "N");  // the host is told No before the line goes

    EXPECT_EQ(line.Run(interpreter.RunScriptTable(script("SENDSTR \"AT|\"\n"), {}, 20)), 1);
    EXPECT_EQ(pty_.ReadSome(), "AT\r");  // nothing of the call before
}

TEST_F(ModemLineTest, AScriptsToneRingsTheBell) {
    testing::FakeScriptHost host;
    ScriptInterpreter interpreter(engine_, host);
    int bells = 0;
    ModemLineHooks hooks;
    hooks.beep = [&] { ++bells; };
    ModemLine line(engine_, port_, platform::serial::Protocol::Zmodem, hooks);
    EXPECT_EQ(
        line.Run(interpreter.RunScriptTable(std::move(*ParseScript("BEEP 1\n").table), {}, 20)), 1);
    EXPECT_EQ(bells, 1);
}

TEST_F(ModemLineTest, SendsAFileToTheOtherSide) {
    WriteRandomFile(ours_ / "SENDFILE.TMP", 200000);
    const pid_t peer = SpawnPeer({"rz", "-b", "-q", "-y"}, pty_.master, theirs_);
    std::uint64_t reported = 0;
    ModemLineHooks hooks;
    hooks.transferProgress = [&](std::uint64_t done, std::uint64_t) { reported = done; };
    ModemLine line(engine_, port_, platform::serial::Protocol::Zmodem, hooks);
    const int state = line.Run(TransferJob(
        engine_, PortRequest::Transfer(PortRequest::Kind::SendFile, ours_ / "SENDFILE.TMP")));
    EXPECT_EQ(state, platform::serial::kTransferDone);
    EXPECT_EQ(engine_.LastTransfer().bytes, 200000u);
    EXPECT_EQ(reported, 200000u);
    // rz has the whole file before the sign-off, whose last "OO" a pseudo-terminal may lose.
    StopPeer(peer);
    EXPECT_TRUE(ReadFile(theirs_ / "SENDFILE.TMP") == ReadFile(ours_ / "SENDFILE.TMP"));
    EXPECT_TRUE(Reaped(line.TransferProgram()));
}

TEST_F(ModemLineTest, CancelEndsTheRunningTransfersProgram) {
    // Nobody sends: the receiving program waits until the user stops it.
    int pumps = 0;
    ModemLineHooks hooks;
    hooks.pump = [&] { return ++pumps > 5; };
    ModemLine line(engine_, port_, platform::serial::Protocol::Zmodem, hooks);
    const int state = line.Run(
        TransferJob(engine_, PortRequest::Transfer(PortRequest::Kind::ReceiveFiles, ours_)));
    EXPECT_EQ(state, platform::serial::kTransferCancelled);
    EXPECT_TRUE(engine_.Cancelled());
    EXPECT_TRUE(Reaped(line.TransferProgram()));
    EXPECT_TRUE(Listing(ours_).empty());
}

TEST_F(ModemLineTest, ALineGoneInAWaitEndsItAtItsTimeWithoutSpinning) {
    pty_.CloseMaster();
    ModemLine line(engine_, port_, platform::serial::Protocol::Zmodem, {});
    const std::clock_t cpu = std::clock();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line.Run(AskModem(engine_)), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2900ms);
    // Three seconds of waiting take a small part of one processor.
    EXPECT_LT(static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, 0.5);
}

}  // namespace
}  // namespace keelbox
