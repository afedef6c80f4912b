/*
 * Tests SerialPort against a pseudo-terminal: the port opens the terminal end by name, and the
 * test writes and reads the controlling end directly or through a second port. The fixture opens
 * each port at 9600,n,8,1 before every test. The tests then check raw mode, that bytes pass
 * unchanged, how Wait matches texts split by a separator, Pause, ClearInput, the bounded receive
 * buffer, modem signals and writes that give up. Wait returns the index of the matched text or -1,
 * and ReceivedText holds the bytes taken since the previous match, up to and including the match.
 */
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/platform/serial/pty_peer.h"

namespace platform::serial {
namespace {

using namespace std::chrono_literals;
using serial_test::PtyPair;
using Clock = std::chrono::steady_clock;

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test before its body runs, so no test runs on a failed
        // openpty or a closed port; LastError is printed as the reason.
        ASSERT_GE(pty.master, 0);
        ASSERT_TRUE(port.Open(pty.name, "9600,n,8,1")) << port.LastError();
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Members are destroyed in reverse order, so the port closes its terminal end before PtyPair
    // closes the controlling end.
    PtyPair pty;
    SerialPort port;
};

TEST(SerialPortOpen, RefusesWhatIsNoLine) {
    SerialPort port;
    PtyPair pty;
    // Each refusal leaves an error naming its cause: the path that would not open, "not a
    // terminal" for /dev/null, and the settings text with its bad parity letter 'q'.
    EXPECT_FALSE(port.Open("/nonexistent/ttyS9", "9600,n,8,1"));
    EXPECT_NE(port.LastError().find("/nonexistent/ttyS9"), std::string::npos);
    EXPECT_FALSE(port.Open("/dev/null", "9600,n,8,1"));
    EXPECT_NE(port.LastError().find("not a terminal"), std::string::npos);
    EXPECT_FALSE(port.Open(pty.name, "9600,q,8,1"));
    EXPECT_NE(port.LastError().find("9600,q,8,1"), std::string::npos);
    EXPECT_FALSE(port.IsOpen());
}

// The sandbox modem holds the controlling end of its pseudo-terminal and serves the line
// through it: an adopted descriptor is a port like an opened one, and the port owns it.
TEST(SerialPortAdopt, TheControllingEndServesTheLineAndIsClosedWithThePort) {
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    SerialPort terminal;
    ASSERT_TRUE(terminal.Open(pty.name, "9600,n,8,1")) << terminal.LastError();
    // A duplicate, because Adopt takes ownership of the descriptor it is given while PtyPair keeps
    // and later closes its own.
    int held = ::dup(pty.master);
    {
        SerialPort controlling;
        ASSERT_TRUE(controlling.Adopt(held, "9600,n,8,1")) << controlling.LastError();
        ASSERT_TRUE(controlling.Write("ATZ\r"));
        // With the default '@' separator, "\r@" is a list of one text, so a match returns index 0.
        EXPECT_EQ(terminal.Wait("\r@", 2000ms), 0);
        EXPECT_EQ(terminal.ReceivedText(), "ATZ\r");
        ASSERT_TRUE(terminal.Write("\r\nOK\r\n"));
        EXPECT_EQ(controlling.Wait("OK@", 2000ms), 0);
        EXPECT_TRUE(controlling.Signals().carrier);
    }
    // F_GETFD fails only on a closed descriptor, so this shows that destroying `controlling`
    // closed the adopted one.
    EXPECT_EQ(::fcntl(held, F_GETFD), -1);  // closed by the port
    SerialPort refused;
    int notALine = ::open("/dev/null", O_RDWR);
    EXPECT_FALSE(refused.Adopt(notALine, "9600,n,8,1"));
    // A refused adoption still closes the descriptor it was given.
    EXPECT_EQ(::fcntl(notALine, F_GETFD), -1);
    EXPECT_FALSE(refused.Adopt(-1, "9600,n,8,1"));
}

TEST_F(SerialPortTest, AppliesTheSettingsInRawMode) {
    termios mode{};
    ASSERT_EQ(::tcgetattr(port.Descriptor(), &mode), 0);
    EXPECT_EQ(cfgetospeed(&mode), B9600);
    EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(mode.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    // A program that turns output processing on again still leaves CR LF alone.
    EXPECT_EQ(mode.c_oflag & (ONLCR | OCRNL), 0u);
    EXPECT_EQ(mode.c_iflag & (ICRNL | IXON), 0u);

    // A second port on the same terminal while the fixture's port is still open; it asks for 7
    // data bits and even parity, which the pseudo-terminal does not keep.
    SerialPort other;
    ASSERT_TRUE(other.Open(pty.name, "2400,e,7,2"));
    ASSERT_EQ(::tcgetattr(other.Descriptor(), &mode), 0);
    // A pseudo-terminal always carries eight bits without parity; speed and stop bits stay.
    EXPECT_EQ(cfgetospeed(&mode), B2400);
    EXPECT_NE(mode.c_cflag & CSTOPB, 0u);
}

// All 256 values, including NUL, CR, LF and the control characters that a cooked terminal would
// translate or act on.
TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    ASSERT_TRUE(port.Write(all));
    std::string got;
    // Bytes can arrive in several reads. An empty ReadSome means two seconds passed with nothing,
    // so the assert ends the test instead of letting it loop forever.
    while (got.size() < all.size()) {
        std::string more = pty.ReadSome();
        ASSERT_FALSE(more.empty());
        got += more;
    }
    EXPECT_EQ(got, all);

    Send(all);
    std::string back;
    while (back.size() < all.size()) {
        std::string more = port.Read(2000ms);
        ASSERT_FALSE(more.empty());
        back += more;
    }
    EXPECT_EQ(back, all);
}

TEST_F(SerialPortTest, WaitFindsTheTextThatEndsFirst) {
    Send("ATDT123\r\nCONNECT 9600\r\nOK\r\n");
    // CONNECT is complete before OK arrives, so index 1 wins even though it is listed second. The
    // rest, " 9600\r\nOK\r\n", stays buffered for the next Wait.
    EXPECT_EQ(port.Wait("OK@CONNECT@", 2000ms), 1);
    EXPECT_EQ(port.ReceivedText(), "ATDT123\r\nCONNECT");
    EXPECT_EQ(port.Wait("OK@", 2000ms), 0);
    EXPECT_EQ(port.ReceivedText(), " 9600\r\nOK");

    // Texts that end at the same byte: the lower index wins.
    Send("NO CARRIER");
    // "CARRIER" and "NO CARRIER" both end at the last byte, so index 0 is returned.
    EXPECT_EQ(port.Wait("CARRIER@NO CARRIER@", 2000ms), 0);

    // After SetSeparator('|'), '|' splits the texts, and a list without a trailing separator still
    // gives two texts.
    port.SetSeparator('|');
    Send("login:");
    EXPECT_EQ(port.Wait("password:|login:", 2000ms), 1);
}

TEST_F(SerialPortTest, WaitTakesATextSplitAcrossArrivals) {
    Send("CONN");
    // After a timeout the partial "CONN" is kept, so the later "ECT" completes the match across
    // the two arrivals.
    EXPECT_EQ(port.Wait("CONNECT@", 50ms), -1);
    EXPECT_EQ(port.ReceivedText(), "CONN");
    Send("ECT");
    EXPECT_EQ(port.Wait("CONNECT@", 2000ms), 0);
}

TEST_F(SerialPortTest, WaitEndsEarlyOnCancelAndOnAHangUp) {
    int pumped = 0;
    Clock::time_point start = Clock::now();
    // The callback runs while Wait waits; returning false cancels the wait. The first call makes
    // pumped 1 (1 < 2, so Wait goes on), and the second makes it 2 (false), so Wait returns -1
    // long before the 20 s limit.
    EXPECT_EQ(port.Wait("OK@", 20000ms, [&] { return ++pumped < 2; }), -1);
    EXPECT_EQ(pumped, 2);
    EXPECT_LT(Clock::now() - start, 5s);

    EXPECT_TRUE(port.Signals().carrier);
    // Closing the controlling end is a hang-up for the terminal end: Wait returns -1 quickly
    // instead of waiting 20 s, and carrier and held then both read false.
    pty.CloseMaster();
    start = Clock::now();
    EXPECT_EQ(port.Wait("OK@", 20000ms), -1);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(port.Signals().carrier);
    EXPECT_FALSE(port.Signals().held);
}

TEST_F(SerialPortTest, APauseKeepsWhatArrivesAndCanBeCancelled) {
    Clock::time_point start = Clock::now();
    Send("CONNECT");
    // Pause returns true after running its full length, and bytes that arrive meanwhile are kept,
    // so a zero-time Wait still matches.
    EXPECT_TRUE(port.Pause(120ms));
    EXPECT_GE(Clock::now() - start, 120ms);
    EXPECT_EQ(port.Wait("CONNECT@", 0ms), 0);

    start = Clock::now();
    EXPECT_FALSE(port.Pause(20000ms, [] { return false; }));
    EXPECT_LT(Clock::now() - start, 2s);

    // A line gone does not shorten the pause: the script's timing stays as written.
    pty.CloseMaster();
    start = Clock::now();
    EXPECT_TRUE(port.Pause(100ms));
    EXPECT_GE(Clock::now() - start, 100ms);
}

TEST_F(SerialPortTest, BytesArrivingBeforeAClearAreDropped) {
    Send("stale OK");
    // This Wait takes bytes only through "stale", which leaves " OK" buffered for ClearInput to
    // discard.
    ASSERT_EQ(port.Wait("stale@", 2000ms), 0);  // the rest now sits in the port's buffer
    port.ClearInput();
    EXPECT_EQ(port.Wait("OK@", 50ms), -1);
    Send("fresh OK");
    EXPECT_EQ(port.Wait("OK@", 2000ms), 0);
    EXPECT_EQ(port.ReceivedText(), "fresh OK");
}

TEST_F(SerialPortTest, KeepsOnlyTheNewestBytesOfAFullBuffer) {
    // The flood is kBufferSize + 104 bytes, so keeping only the newest kBufferSize bytes drops at
    // least the first 104, and "FIRST" with them.
    std::string flood(SerialPort::kBufferSize + 100, 'x');
    flood.replace(0, 5, "FIRST");
    flood += "LAST";
    for (std::size_t at = 0; at < flood.size(); at += 1024)
        Send(flood.substr(at, 1024));
    EXPECT_EQ(port.Wait("LAST@", 2000ms), 0);
    EXPECT_EQ(port.ReceivedText().find("FIRST"), std::string::npos);
    EXPECT_LE(port.ReceivedText().size(), SerialPort::kBufferSize);
}

TEST_F(SerialPortTest, HangUpLetsTheLineGoUntilDtrIsRaised) {
    ModemSignals signals = port.Signals();
    EXPECT_TRUE(signals.carrier);
    EXPECT_TRUE(signals.dtr);
    EXPECT_TRUE(signals.held);
    // HangUp lowers DTR, and held falls with it; raising DTR with SetDtr(true) makes held true
    // again.
    port.HangUp();
    signals = port.Signals();
    EXPECT_FALSE(signals.dtr);
    EXPECT_FALSE(signals.held);
    port.SetDtr(true);
    EXPECT_TRUE(port.Signals().held);
}

TEST_F(SerialPortTest, WriteGivesUpWhenTheLineTakesNothing) {
    // Nobody reads the other end: the terminal's queue fills, and the write must not hang.
    std::string block(65536, 'z');
    Clock::time_point start = Clock::now();
    bool all = true;
    // 64 blocks of 64 KiB each, with a 100 ms limit per Write; the loop stops at the first Write
    // that fails.
    for (int i = 0; i < 64 && all; ++i)
        all = port.Write(block, 100ms);
    EXPECT_FALSE(all);
    EXPECT_LT(Clock::now() - start, 5s);
}

}  // namespace
}  // namespace platform::serial
