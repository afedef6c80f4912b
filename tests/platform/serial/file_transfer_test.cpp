/*
 * Drives FileTransfer against real transfer programs: a SerialPort is opened on one end of a
 * pseudo-terminal pair, and the peer, sz or rz or gkermit, runs on the other end in a scratch
 * folder of its own. Each test starts a send or receive, drives it with Run and a progress
 * callback or with Step calls, then checks the final state, that the child was reaped, what the
 * receive folder holds and the line's mode. TransferTest runs each case for both protocols;
 * ReceiveTest also for both ways of confining a receive.
 */
#include "platform/serial/file_transfer.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/serial/pty_peer.h"

namespace platform::serial {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace serial_test;

// Gives each test an empty folder under WB_TEST_SCRATCH, or under /tmp/wb-serial-test when that is
// unset; whatever an earlier run left there is removed first.
fs::path Scratch(const std::string& name) {
    const char* root = std::getenv("WB_TEST_SCRATCH");
    fs::path folder = fs::path(root ? root : "/tmp/wb-serial-test") / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The other side's program for each protocol and direction.
std::vector<std::string> PeerSending(Protocol protocol, const std::string& name) {
    // sz and rz take -b for binary transfers; gkermit sends with -s and receives with -r.
    if (protocol == Protocol::Zmodem) return {"sz", "-b", "-q", name};
    return {"gkermit", "-i", "-q", "-P", "-s", name};
}
std::vector<std::string> PeerReceiving(Protocol protocol) {
    if (protocol == Protocol::Zmodem) return {"rz", "-b", "-q"};
    return {"gkermit", "-i", "-q", "-P", "-r"};
}

class TransferTest : public ::testing::TestWithParam<Protocol> {
protected:
    // The tag keeps the two protocol runs in separate folders. The port is opened on the
    // pseudo-terminal's name at 115200 baud, no parity, 8 data bits, 1 stop bit.
    void SetUp() override {
        std::string tag = GetParam() == Protocol::Zmodem ? "zmodem" : "kermit";
        ours = Scratch(tag + "-ours");
        theirs = Scratch(tag + "-theirs");
        ASSERT_GE(pty.master, 0);
        ASSERT_TRUE(port.Open(pty.name, "115200,n,8,1")) << port.LastError();
    }

    // Members are destroyed in reverse order, so the port is closed before the pseudo-terminal
    // pair goes.
    PtyPair pty;
    SerialPort port;
    fs::path ours;
    fs::path theirs;
};

TEST_P(TransferTest, SendsAFileToTheOtherSidesProgram) {
    // Progress must never go backwards, and at the end bytes and fileSize both equal the 300000
    // written.
    WriteRandomFile(ours / "SENDFILE.TMP", 300000);
    pid_t peer = SpawnPeer(PeerReceiving(GetParam()), pty.master, theirs);
    FileTransfer transfer;
    ASSERT_TRUE(transfer.StartSend(port, GetParam(), ours / "SENDFILE.TMP")) << transfer.Message();
    std::vector<std::uint64_t> seen;
    // Returning true lets the transfer go on; the cancel tests below end it by returning false.
    TransferProgress end = transfer.Run([&](const TransferProgress& p) {
        seen.push_back(p.bytes);
        return true;
    });
    EXPECT_EQ(end.state, kTransferDone) << transfer.Message();
    EXPECT_EQ(end.bytes, 300000u);
    EXPECT_EQ(end.fileSize, 300000u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    if (GetParam() == Protocol::Kermit) {
        int status = 0;
        EXPECT_TRUE(AwaitChild(peer, 10s, &status) && ExitedWell(status));
    } else {
        // rz closed the whole file before the sign-off; that last "OO" from sz on the
        // terminal end is lost on a pseudo-terminal, and rz would wait 30 s for it.
        StopPeer(peer);
    }
    // The peer's copy must match byte for byte, and the program FileTransfer started must have
    // been reaped.
    EXPECT_TRUE(ReadFile(theirs / "SENDFILE.TMP") == ReadFile(ours / "SENDFILE.TMP"));
    EXPECT_TRUE(Reaped(transfer.ChildId()));
}

TEST_P(TransferTest, APeerGoneMidReceiveLeavesNoChildAndNoHalfFile) {
    // 16 MiB keeps the transfer running long after the first progress, so the kill lands mid-file.
    WriteRandomFile(theirs / "EDIBATCH", 16 << 20);
    pid_t peer = SpawnPeer(PeerSending(GetParam(), "EDIBATCH"), pty.master, theirs);
    FileTransfer transfer;
    ASSERT_TRUE(transfer.StartReceive(port, GetParam(), ours));
    TransferProgress end = transfer.Run([&](const TransferProgress& p) {
        // On the first progress with bytes, the peer is killed and the master end closed, which
        // the port sees as the carrier going.
        if (p.bytes > 0 && pty.master >= 0) {
            ::kill(peer, SIGKILL);
            pty.CloseMaster();
        }
        return true;
    });
    StopPeer(peer);
    // A receive cut off must keep no partial file and report no received files.
    EXPECT_EQ(end.state, kTransferCarrierLost);
    EXPECT_TRUE(Reaped(transfer.ChildId()));
    EXPECT_TRUE(Listing(ours).empty());
    EXPECT_TRUE(transfer.ReceivedFiles().empty());
}

TEST_P(TransferTest, APeerGoneMidSendLeavesNoChild) {
    WriteRandomFile(ours / "SENDFILE.TMP", 16 << 20);
    pid_t peer = SpawnPeer(PeerReceiving(GetParam()), pty.master, theirs);
    FileTransfer transfer;
    ASSERT_TRUE(transfer.StartSend(port, GetParam(), ours / "SENDFILE.TMP"));
    TransferProgress end = transfer.Run([&](const TransferProgress& p) {
        if (p.bytes > 0 && pty.master >= 0) {
            ::kill(peer, SIGKILL);
            pty.CloseMaster();
        }
        return true;
    });
    StopPeer(peer);
    // The send ends as lost carrier before the whole file went, and the port's held signal must be
    // clear afterwards.
    EXPECT_EQ(end.state, kTransferCarrierLost);
    EXPECT_LT(end.bytes, end.fileSize);
    EXPECT_TRUE(Reaped(transfer.ChildId()));
    EXPECT_FALSE(port.Signals().held);
}

TEST_P(TransferTest, CancelEndsTheProgramAndKeepsNothing) {
    WriteRandomFile(theirs / "EDIBATCH", 16 << 20);
    pid_t peer = SpawnPeer(PeerSending(GetParam(), "EDIBATCH"), pty.master, theirs);
    FileTransfer transfer;
    ASSERT_TRUE(transfer.StartReceive(port, GetParam(), ours));
    // p.bytes == 0 is true until bytes first move, so the first progress with bytes returns false
    // and cancels.
    TransferProgress end = transfer.Run([](const TransferProgress& p) { return p.bytes == 0; });
    EXPECT_EQ(end.state, kTransferCancelled);
    EXPECT_TRUE(Reaped(transfer.ChildId()));
    EXPECT_TRUE(Listing(ours).empty());
    StopPeer(peer);
}

TEST_P(TransferTest, CancelDuringASendEndsTheProgram) {
    WriteRandomFile(ours / "SENDFILE.TMP", 16 << 20);
    pid_t peer = SpawnPeer(PeerReceiving(GetParam()), pty.master, theirs);
    FileTransfer transfer;
    ASSERT_TRUE(transfer.StartSend(port, GetParam(), ours / "SENDFILE.TMP"));
    TransferProgress end = transfer.Run([](const TransferProgress& p) { return p.bytes == 0; });
    EXPECT_EQ(end.state, kTransferCancelled);
    // A cancelled send stops partway: some bytes went, but not all.
    EXPECT_GT(end.bytes, 0u);
    EXPECT_LT(end.bytes, end.fileSize);
    EXPECT_TRUE(Reaped(transfer.ChildId()));
    StopPeer(peer);
}

TEST_P(TransferTest, ASilentLineEndsTheTransferAtItsDeadline) {
    FileTransfer transfer;
    // No peer runs, so the line stays silent; with 300 ms allowed for silence and 500 ms to end,
    // the transfer must stop as silent well within 3 s.
    TransferLimits limits;
    limits.silence = 300ms;
    limits.endGrace = 500ms;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(transfer.StartReceive(port, GetParam(), ours, limits));
    EXPECT_EQ(transfer.Run().state, kTransferSilent);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    // Whatever mode the program left, the line is raw again with no use of the port between.
    termios mode{};
    // Read right after Run, with no port use between: no canonical input, no echo, no output
    // processing.
    ASSERT_EQ(::tcgetattr(port.Descriptor(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    EXPECT_TRUE(Reaped(transfer.ChildId()));
    EXPECT_TRUE(Listing(ours).empty());
}

// A file that moves below the lowest speed ends the transfer, however steadily its bytes
// come: here every speed a line could reach is too slow.
TEST_P(TransferTest, AFileBelowTheLowestSpeedEndsTheTransfer) {
    // A floor of 2^40 bytes in 1 s is beyond any line, so the send must end as too slow within 5
    // s; 64 MiB keeps the file from finishing first.
    WriteRandomFile(ours / "SENDFILE.TMP", 64 << 20);
    pid_t peer = SpawnPeer(PeerReceiving(GetParam()), pty.master, theirs);
    FileTransfer transfer;
    TransferLimits limits;
    limits.lowSpeedBytes = std::int64_t{1} << 40;
    limits.lowSpeedSeconds = 1;
    limits.endGrace = 500ms;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(transfer.StartSend(port, GetParam(), ours / "SENDFILE.TMP", limits));
    const TransferProgress end = transfer.Run();
    EXPECT_EQ(end.state, kTransferTooSlow) << transfer.Message();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(Reaped(transfer.ChildId()));
    StopPeer(peer);
}

TEST_P(TransferTest, DroppingARunningTransferEndsItsProgram) {
    pid_t child = -1;
    {
        // Leaving the block destroys a transfer whose program still runs; that must end and reap
        // the program and leave no working folder.
        FileTransfer transfer;
        ASSERT_TRUE(transfer.StartReceive(port, GetParam(), ours));
        child = transfer.ChildId();
        // One 10 ms Step before checking that the program is still running.
        transfer.Step(10ms);
        ASSERT_TRUE(transfer.Running());
    }
    EXPECT_TRUE(Reaped(child));
    EXPECT_TRUE(Listing(ours).empty());
}

// Names each instantiation Zmodem or Kermit in the test names.
INSTANTIATE_TEST_SUITE_P(Protocols, TransferTest,
                         ::testing::Values(Protocol::Zmodem, Protocol::Kermit),
                         [](const auto& info) {
                             return info.param == Protocol::Zmodem ? "Zmodem" : "Kermit";
                         });

// A receive the way each kernel has it: confined by Landlock, or where the kernel has none, in
// a mount namespace in which all but its folder is read-only.
struct ReceiveCase {
    // landlock false forbids Landlock to the transfer, so the receive must be confined without it.
    Protocol protocol;
    bool landlock;
};

class ReceiveTest : public ::testing::TestWithParam<ReceiveCase> {
protected:
    // The tag adds -namespace so all four cases use separate folders, and SetLandlockAllowed is
    // set before any start. transfer is declared last, so it is destroyed before the port and
    // pseudo-terminal it uses.
    void SetUp() override {
        std::string tag = protocol() == Protocol::Zmodem ? "zmodem" : "kermit";
        if (!GetParam().landlock) tag += "-namespace";
        ours = Scratch(tag + "-ours");
        theirs = Scratch(tag + "-theirs");
        ASSERT_GE(pty.master, 0);
        ASSERT_TRUE(port.Open(pty.name, "115200,n,8,1")) << port.LastError();
        transfer.SetLandlockAllowed(GetParam().landlock);
    }
    Protocol protocol() const { return GetParam().protocol; }

    PtyPair pty;
    SerialPort port;
    fs::path ours;
    fs::path theirs;
    FileTransfer transfer;
};

TEST_P(ReceiveTest, ReceivesFromTheOtherSidesProgramAndLeavesTheLineRaw) {
    WriteRandomFile(theirs / "EDIBATCH", 250000);
    // The half file of a receive whose process died goes with the next receive.
    const fs::path stale = ours / ".receiving-999999999";
    fs::create_directories(stale);
    WriteRandomFile(stale / "EDIBATCH", 100);
    pid_t peer = SpawnPeer(PeerSending(protocol(), "EDIBATCH"), pty.master, theirs);
    ASSERT_TRUE(transfer.StartReceive(port, protocol(), ours)) << transfer.Message();
    EXPECT_FALSE(fs::exists(stale));
    TransferProgress end = transfer.Run();
    EXPECT_EQ(end.state, kTransferDone) << transfer.Message();
    EXPECT_EQ(end.bytes, 250000u);
    int status = 0;
    EXPECT_TRUE(AwaitChild(peer, 10s, &status) && ExitedWell(status));
    std::string name = "EDIBATCH";
    // Only the received file remains in ours, with no working folder left beside it.
    EXPECT_EQ(Listing(ours), std::vector<std::string>{name});
    ASSERT_EQ(transfer.ReceivedFiles(), std::vector<fs::path>{ours / name});
    EXPECT_TRUE(ReadFile(ours / name) == ReadFile(theirs / "EDIBATCH"));
    EXPECT_TRUE(Reaped(transfer.ChildId()));

    // Our program set the line raw again as it ended; the other end's gkermit, sharing the
    // pseudo-terminal's mode, may set it cooked after that, so the port checks before use.
    termios mode{};
    // The write comes first because the port restores raw mode when used; tcgetattr then sees no
    // canonical input, echo, signals, output processing or CR-to-NL mapping.
    ASSERT_TRUE(port.Write("ready"));
    ASSERT_EQ(::tcgetattr(port.Descriptor(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    EXPECT_EQ(mode.c_iflag & ICRNL, 0u);
    ::tcflush(pty.master, TCIOFLUSH);
    // With the master's queues flushed, the port's earlier input is cleared too, so only the 12
    // bytes below count.
    port.ClearInput();
    // The CR must arrive unchanged, which ICRNL would have turned into a newline.
    ASSERT_EQ(::write(pty.master, "A\rB\nUPLOADOK", 12), 12);
    EXPECT_EQ(port.Wait("UPLOADOK@", 2000ms), 0);
    EXPECT_EQ(port.ReceivedText(), "A\rB\nUPLOADOK");
    // With echo off, the master reads what the port sends without the earlier UPLOADOK echoed
    // back.
    ASSERT_TRUE(port.Write("x\n"));
    std::string echoed = pty.ReadSome(100);
    EXPECT_EQ(echoed.find("UPLOADOK"), std::string::npos);
}

TEST_P(ReceiveTest, ANameWithAPathStaysInTheReceiveFolder) {
    // The other side names the file "../../ESCAPE": from the folder the programs write in,
    // that is the receive folder's parent.
    fs::path sender = theirs / "a" / "b";
    // The sender runs in theirs/a/b, so "../../ESCAPE" names theirs/ESCAPE for it; both spellings
    // are cleared beside ours first and checked after.
    fs::create_directories(sender);
    WriteRandomFile(theirs / "ESCAPE", 1000);
    fs::remove(ours.parent_path() / "ESCAPE");
    fs::remove(ours.parent_path() / "escape");
    // sz --full-path sends the name with its path; gkermit -a sends the file under that name.
    std::vector<std::string> arguments =
        protocol() == Protocol::Zmodem
            ? std::vector<std::string>{"sz", "-b", "-q", "--full-path", "../../ESCAPE"}
            : std::vector<std::string>{"gkermit", "-i",           "-q", "-P",
                                       "-a",      "../../ESCAPE", "-s", "../../ESCAPE"};
    pid_t peer = SpawnPeer(arguments, pty.master, sender);
    ASSERT_TRUE(transfer.StartReceive(port, protocol(), ours)) << transfer.Message();
    transfer.Run();
    StopPeer(peer);
    EXPECT_FALSE(fs::exists(ours.parent_path() / "ESCAPE"));
    EXPECT_FALSE(fs::exists(ours.parent_path() / "escape"));
    // Whatever was received lies directly in ours.
    for (const fs::path& file : transfer.ReceivedFiles())
        EXPECT_EQ(file.parent_path(), ours);
    EXPECT_TRUE(Reaped(transfer.ChildId()));
}

INSTANTIATE_TEST_SUITE_P(
    Confinements, ReceiveTest,
    ::testing::Values(ReceiveCase{Protocol::Zmodem, true}, ReceiveCase{Protocol::Kermit, true},
                      ReceiveCase{Protocol::Zmodem, false}, ReceiveCase{Protocol::Kermit, false}),
    [](const auto& info) {
        return std::string(info.param.protocol == Protocol::Zmodem ? "Zmodem" : "Kermit") +
               (info.param.landlock ? "Landlock" : "MountNamespace");
    });

TEST(FileTransfer, AMissingProgramIsNamedWithItsPackage) {
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.name, "9600,n,8,1"));
    fs::path folder = Scratch("missing");
    WriteRandomFile(folder / "SENDFILE.TMP", 10);
    // PATH is narrowed to the scratch folder, which holds no program, and restored before any
    // check so a failure cannot leave it changed.
    std::string path = std::getenv("PATH");
    ::setenv("PATH", folder.c_str(), 1);
    FileTransfer zmodem;
    FileTransfer kermit;
    bool zmodemStarted = zmodem.StartSend(port, Protocol::Zmodem, folder / "SENDFILE.TMP");
    bool kermitStarted = kermit.StartReceive(port, Protocol::Kermit, folder);
    ::setenv("PATH", path.c_str(), 1);
    // The send names sz and its package lrzsz; the receive names gkermit and leaves no working
    // folder behind.
    EXPECT_FALSE(zmodemStarted);
    EXPECT_EQ(zmodem.Progress().state, kTransferNoProgram);
    EXPECT_NE(zmodem.Message().find("sz"), std::string::npos);
    EXPECT_NE(zmodem.Message().find("lrzsz"), std::string::npos);
    EXPECT_FALSE(kermitStarted);
    EXPECT_NE(kermit.Message().find("gkermit"), std::string::npos);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"SENDFILE.TMP"});
}

// Makes unshare fail for this process and its children the way a kernel that keeps user
// namespaces from ordinary users fails it.
bool RefuseUserNamespaces() {
    // A seccomp filter: load the system call number, return EPERM for unshare, allow everything
    // else. PR_SET_NO_NEW_PRIVS must be set first for an unprivileged process to install it; the
    // filter passes to children and cannot be removed, so it is only installed in a process of its
    // own.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// EXPECT_EXIT runs attempt in a child process, keeping the filter out of the test process. The
// child exits 0 only when the receive is refused as kTransferUnconfined, the folder is unchanged,
// no program is left and a send still starts; stderr must show the state as -7 and name what is
// missing.
TEST(FileTransfer, AReceiveThatCannotBeConfinedIsRefusedNamingWhatIsMissing) {
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.name, "9600,n,8,1"));
    fs::path folder = Scratch("unconfined");
    WriteRandomFile(folder / "SENDFILE.TMP", 10);
    // Run where the namespace is refused, in a process of its own; what it prints is checked.
    auto attempt = [&](Protocol protocol) {
        // Exit code 2 fails the expectation when the filter cannot be installed.
        if (!RefuseUserNamespaces()) _exit(2);
        FileTransfer transfer;
        transfer.SetLandlockAllowed(false);
        const bool started = transfer.StartReceive(port, protocol, folder);
        std::fprintf(stderr, "%d %s\n", transfer.Progress().state, transfer.Message().c_str());
        const bool refused = !started && transfer.Progress().state == kTransferUnconfined &&
                             Listing(folder) == std::vector<std::string>{"SENDFILE.TMP"} &&
                             Reaped(transfer.ChildId());
        // A send writes nothing here and goes on as before.
        const bool sends = transfer.StartSend(port, protocol, folder / "SENDFILE.TMP");
        transfer.Abort();
        _exit(refused && sends ? 0 : 1);
    };
    for (Protocol protocol : {Protocol::Zmodem, Protocol::Kermit}) {
        EXPECT_EXIT(attempt(protocol), ::testing::ExitedWithCode(0),
                    "-7 Receiving is refused: .*lacks Landlock .* and user and mount namespaces "
                    "for ordinary users \\(unshare: Operation not permitted\\)");
    }
}

// Marking this process a subreaper brings orphaned descendants back to it; both confinement routes
// are tried.
TEST(FileTransfer, TheProgramEndsWhenTheCallingProcessDies) {
    // Orphans come back to this process, so it can see the program end and reap it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The tie holds in the program's own namespaces as well.
    for (bool landlock : {true, false}) {
        SCOPED_TRACE(landlock ? "Landlock" : "mount namespace");
        PtyPair pty;
        fs::path folder = Scratch("orphan");
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        // The forked caller starts a Kermit receive with no peer, reports the program's process id
        // through the pipe and kills itself.
        pid_t caller = ::fork();
        if (caller == 0) {
            SerialPort port;
            FileTransfer transfer;
            transfer.SetLandlockAllowed(landlock);
            if (!port.Open(pty.name, "9600,n,8,1") ||
                !transfer.StartReceive(port, Protocol::Kermit, folder)) {
                _exit(1);
            }
            // Dies only once the program runs, not while the child is still this process's
            // copy.
            pid_t child = transfer.ChildId();
            fs::path own = fs::read_symlink("/proc/self/exe");
            fs::path image = "/proc/" + std::to_string(child) + "/exe";
            std::error_code error;
            // Until the child execs, its /proc exe link matches this test binary; up to 500 steps
            // of 10 ms, about 5 s, wait for that to change. The error_code overload keeps a
            // vanished child from throwing.
            for (int i = 0; i < 500 && fs::read_symlink(image, error) == own; ++i) {
                transfer.Step(10ms);
            }
            (void)!::write(report[1], &child, sizeof child);
            ::raise(SIGKILL);
        }
        ::close(report[1]);
        pid_t child = -1;
        // The parent's write end is closed, so a caller that died before writing gives a short
        // read here.
        ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
        ::close(report[0]);
        // With the caller gone, the program must end by itself and be reaped here within 5 s.
        ASSERT_TRUE(AwaitChild(caller, 5s));
        // The program came to this process as an orphan and ends without anyone ending it.
        EXPECT_TRUE(AwaitChild(child, 5s));
        EXPECT_TRUE(Reaped(child));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(FileTransfer, TheLineIsRawAgainWhateverModeTheProgramLeft) {
    // A stand-in for gkermit that ends the way gkermit does on a pseudo-terminal: the line
    // cooked, with echo and line-end translation.
    fs::path bin = Scratch("cooking-bin");
    fs::path folder = Scratch("cooking");
    {
        // The script puts its line in cooked mode with stty sane and exits 0, so the transfer ends
        // as done; owner_all makes it executable.
        std::ofstream script(bin / "gkermit");
        script << "#!/bin/sh\nstty sane\nexit 0\n";
    }
    fs::permissions(bin / "gkermit", fs::perms::owner_all);
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.name, "9600,n,8,1"));
    std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    FileTransfer transfer;
    bool started = transfer.StartReceive(port, Protocol::Kermit, folder);
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started) << transfer.Message();
    EXPECT_EQ(transfer.Run().state, kTransferDone);
    // FileTransfer must have set the line raw again after the script ended.
    termios mode{};
    ASSERT_EQ(::tcgetattr(port.Descriptor(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    EXPECT_EQ(mode.c_iflag & ICRNL, 0u);
}

// Passes what sz writes on to the line, except its final sign-off "OO", as a pseudo-terminal
// sometimes loses it. Bytes that could begin the sign-off wait for what follows them.
class SignOffDropper {
public:
    SignOffDropper(int from, int to) : from_(from), to_(to) {}
    // Forwards what is available, holding back up to two trailing 'O's: "abO" writes "ab" and
    // holds "O"; if "Ob" follows, "OOb" ends in no O and is written whole. At end of input a hold
    // of exactly "OO" is recorded as dropped, and the hold is discarded.
    void Pass() {
        char chunk[4096];
        ssize_t n = 0;
        // Reads until the pipe is empty (-1) or closed (0); only 0 means sz has finished.
        while ((n = ::read(from_, chunk, sizeof chunk)) > 0)
            held_.append(chunk, n);
        if (n == 0 && held_ == "OO") dropped = true;
        if (n == 0) held_.clear();
        std::size_t keep = 0;
        // Counts at most two trailing 'O's, the bytes that could still begin the sign-off.
        while (keep < held_.size() && keep < 2 && held_[held_.size() - 1 - keep] == 'O')
            ++keep;
        std::string out = held_.substr(0, held_.size() - keep);
        if (!out.empty()) {
            ASSERT_EQ(::write(to_, out.data(), out.size()), ssize_t(out.size()));
        }
        held_.erase(0, out.size());
    }
    // Set once the final "OO" was kept off the line.
    bool dropped = false;

private:
    int from_;
    int to_;
    std::string held_;
};

TEST(FileTransfer, AZmodemReceiveEndsWhenOnlyTheSignOffIsMissing) {
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.name, "115200,n,8,1"));
    fs::path ours = Scratch("signoff-ours");
    fs::path theirs = Scratch("signoff-theirs");
    WriteRandomFile(theirs / "EDIBATCH", 20000);
    int relay[2];
    // sz's output comes here, not straight to the master. O_CLOEXEC keeps the write end out of
    // other children, and closing it here lets the read end see end of input once sz exits.
    ASSERT_EQ(::pipe2(relay, O_CLOEXEC), 0);
    pid_t peer = SpawnPeer({"sz", "-b", "-q", "EDIBATCH"}, pty.master, theirs, relay[1]);
    ::close(relay[1]);
    ::fcntl(relay[0], F_SETFL, O_NONBLOCK);
    SignOffDropper dropper(relay[0], pty.master);
    FileTransfer transfer;
    TransferLimits limits;
    // A 300 ms zmodemTail lets the receive finish without the sign-off.
    limits.zmodemTail = 300ms;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(transfer.StartReceive(port, Protocol::Zmodem, ours, limits));
    // Each Step is followed by a Pass, so sz's bytes reach the line while the receive runs.
    while (transfer.Running()) {
        transfer.Step(5ms);
        dropper.Pass();
    }
    // rz itself would wait 10 s for the sign-off.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(transfer.Progress().state, kTransferDone);
    EXPECT_TRUE(ReadFile(ours / "EDIBATCH") == ReadFile(theirs / "EDIBATCH"));
    EXPECT_TRUE(Reaped(transfer.ChildId()));
    // Once sz has exited, a last Pass sees end of input and records whether the sign-off was
    // dropped.
    AwaitChild(peer, 5s);
    dropper.Pass();
    EXPECT_TRUE(dropper.dropped);
    ::close(relay[0]);
}

TEST(FileTransfer, ASecondStartLeavesTheRunningTransferAlone) {
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.name, "9600,n,8,1"));
    fs::path folder = Scratch("second");
    WriteRandomFile(folder / "SENDFILE.TMP", 10);
    FileTransfer transfer;
    ASSERT_TRUE(transfer.StartReceive(port, Protocol::Zmodem, folder));
    pid_t child = transfer.ChildId();
    // A running receive refuses further starts of either kind and keeps its own child and state.
    EXPECT_FALSE(transfer.StartReceive(port, Protocol::Kermit, folder));
    EXPECT_FALSE(transfer.StartSend(port, Protocol::Kermit, folder / "SENDFILE.TMP"));
    EXPECT_EQ(transfer.ChildId(), child);
    EXPECT_EQ(transfer.Progress().state, kTransferRunning);
    EXPECT_EQ(Listing(folder).size(), 2u);  // the file and the running receive's folder
    // Abort cancels and removes the receive's working folder.
    transfer.Abort();
    EXPECT_EQ(transfer.Progress().state, kTransferCancelled);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"SENDFILE.TMP"});
}

TEST(FileTransfer, ProtocolNames) {
    // Names match in any case; an unknown or empty name gives no protocol.
    EXPECT_EQ(ProtocolNamed("Zmodem"), Protocol::Zmodem);
    EXPECT_EQ(ProtocolNamed("ZMODEM"), Protocol::Zmodem);
    EXPECT_EQ(ProtocolNamed("kermit"), Protocol::Kermit);
    EXPECT_EQ(ProtocolNamed("Xmodem"), std::nullopt);
    EXPECT_EQ(ProtocolNamed(""), std::nullopt);
}

}  // namespace
}  // namespace platform::serial
