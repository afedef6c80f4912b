// Whole modem calls of a transfer run over a pseudo-terminal behind COM1, with scripts of the
// test's own: what a call keeps for the next one, and what a script that cannot be read does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/keelbox/flows/flows_fixture.h"
#include "tests/platform/serial/pty_peer.h"

namespace keelbox::testing {
namespace {

namespace fs = std::filesystem;

class ModemCallTest : public FlowsTest {
protected:
    void SetUp() override {
        FlowsTest::SetUp();
        ASSERT_GE(pty_.master, 0);
        fs::create_directories(dir_ / "ports");
        fs::create_directories(dir_ / "script");
        fs::create_symlink(pty_.name, dir_ / "ports" / "COM1");
        ::setenv("WARDBANK_PORTS", (dir_ / "ports").c_str(), 1);
        Configure("APT0001", "secret1", 7324);
        SetInteger(kRoot, kComm, "COM-TYPE", 2);
        SetText(kRoot, kComm, "PORT", "COM1");
        SetText(kRoot, kComm, "SPEED", "38400");
        SetText(kRoot, kComm, "CONNECT1", "<고속망>");
        SetText(kRoot, kComm, "PHONE1", "5550100");
        SetText(kRoot, kUserInfo, "SCRIPTDIR", (dir_ / "script").string());
    }
    void TearDown() override {
        ::unsetenv("WARDBANK_PORTS");
        FlowsTest::TearDown();
    }
    void Script(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / "script" / name, std::ios::binary) << text;
    }

    serial_test::PtyPair pty_;
};

// The wait seconds a script sets last for the library's life, not only for its own call.
TEST_F(ModemCallTest, WaitSecondsSetByAScriptOutliveItsCall) {
    EXPECT_EQ(state_.modemWaitSeconds, 2);
    Script("RECV_HII.SCR", "SETWSEC 7\n");
    Run(OpKind::Receive);
    EXPECT_EQ(state_.modemWaitSeconds, 7);
    Script("RECV_HII.SCR", "MESSAGE again\n");
    Run(OpKind::Receive);
    EXPECT_EQ(state_.modemWaitSeconds, 7);
}

// A script that cannot be read sets the stop flag as well as saying so.
TEST_F(ModemCallTest, AScriptTableThatCannotBeBuiltSetsTheStopFlag) {
    Script("RECV_HII.SCR", "NOSUCHCOMMAND \"\n");
    const RunOutcome outcome = Run(OpKind::Receive);
    EXPECT_TRUE(Said("BuildScriptTable() Fail"));
    EXPECT_TRUE(outcome.stopFlag);
}

}  // namespace
}  // namespace keelbox::testing
