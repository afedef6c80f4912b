// The upgrade conversation driven through the engine alone: login request bytes, every
// reply, file packets written below the main folder, the count check at the end packet,
// connection retries, silence, overflow and cancel, and the same conversation fed in pieces
// split at every byte boundary.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "scratch.h"
#include "upgrade/fetch/upgrade_engine.h"

namespace {

using namespace patchline;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Reply(const std::string& count) {
    return PackPacket('Y', count);
}

std::string FilePacket(const std::string& name, const std::string& bytes,
                       const std::string& version, std::uint64_t announced) {
    return PackPacket('F', PackFileHeader(name, announced, version) + bytes);
}
std::string FilePacket(const std::string& name, const std::string& bytes,
                       const std::string& version = "1.0") {
    return FilePacket(name, bytes, version, bytes.size());
}

const std::string kEnd = PackPacket('E', "");
const std::string kFileRequest = PackShortPacket('R');
const std::string kAckYes = PackShortPacket('Y');
const std::string kAckNo = PackShortPacket('N');
const std::string kAbort = PackAbort();

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = wbtest::FreshFolder(wbtest::TestName());
        options.productCode = "NB";
        options.userId = "abc";
        options.installed = std::vector<InstalledFile>{{"SETUP.EXE", folder.string(), "1.3.2.6"}};
        options.startFolder = folder / "caller";
    }

    // A started engine connected on the first attempt; the login request taken.
    UpgradeEngine& Connected() {
        engine = std::make_unique<UpgradeEngine>(options);
        engine->Start();
        EXPECT_EQ(engine->TakeConnectRequest(), kFirstPort);
        engine->OnConnected();
        loginRequest = engine->TakeOutput();
        return *engine;
    }

    // Feeds the bytes and returns what the engine sent back.
    std::string Feed(const std::string& bytes) {
        engine->OnData(bytes);
        return engine->TakeOutput();
    }

    bool HasStatus(const std::string& line) const {
        for (const std::string& s : engine->StatusLines())
            if (s == line) return true;
        return false;
    }

    std::filesystem::path folder;
    EngineOptions options;
    std::unique_ptr<UpgradeEngine> engine;
    std::string loginRequest;
};

TEST_F(EngineTest, LoginRequestCarriesTheUserFieldProductAndList) {
    struct Case {
        std::string userId;
        std::optional<std::vector<InstalledFile>> installed;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"abc",
         std::vector<InstalledFile>{{"SETUP.EXE", "/p/", "1.0"}, {"LIBKEELBOX.SO", "/p/", "2.1"}},
         "S       abcNB<SETUP.EXE:1.0><LIBKEELBOX.SO:2.1>\x03"},
        {"abcdefghijKL", std::vector<InstalledFile>{{"SETUP.EXE", "/p/", "1.0"}},
         "Sabcdefghij"
         "NB<SETUP.EXE:1.0>\x03"},
    };
    for (const Case& c : cases) {
        options.userId = c.userId;
        options.installed = c.installed;
        Connected();
        char length[16];
        std::snprintf(length, sizeof length, "%010zu", c.body.size());
        EXPECT_EQ(loginRequest, "\x02" + std::string(length) + c.body) << c.userId;
        // Ten for the user field, the list and four: the byte count with a two-letter code.
        EXPECT_EQ(c.body.size(), 10 + FormatInstalledList(*c.installed).size() + 4);
    }
    EXPECT_EQ(FormatInstalledList({}), "<:>");
}

TEST_F(EngineTest, RepliesEndTheRunWithTheirResults) {
    struct Case {
        bool checkOnly;
        std::string reply;
        int result;
        std::string sent;  // what the engine answers
    };
    const std::vector<Case> cases = {
        {false, Reply("000"), result::kNoNewerFiles, kAbort},
        {true, Reply("000"), result::kNoNewerFiles, ""},
        {true, Reply("003"), result::kNewerFilesExist, ""},  // no file request, no abort
        {false, PackPacket('N', ""), result::kRefused, kAbort},
        {true, PackPacket('N', "000"), result::kRefused, ""},
        {false, Reply("002"), -1, kFileRequest},  // the run goes on
        {false, Reply("0x2"), result::kFailed, kAbort},
        {false, PackPacket('Q', "001"), result::kFailed, kAbort},
    };
    for (const Case& c : cases) {
        options.checkOnly = c.checkOnly;
        Connected();
        EXPECT_EQ(Feed(c.reply), c.sent) << c.reply;
        if (c.result < 0) {
            EXPECT_FALSE(engine->Finished());
        } else {
            EXPECT_TRUE(engine->Finished());
            EXPECT_EQ(engine->Result(), c.result) << c.reply;
        }
    }
}

TEST_F(EngineTest, DownloadsAnnouncedFilesAndAcknowledgesEach) {
    Connected();
    EXPECT_EQ(Feed(Reply("002")), kFileRequest);
    EXPECT_EQ(Feed(FilePacket("LIBKEELBOX.SO", "new library", "1.3.2.7")), kAckYes);
    EXPECT_EQ(Feed(FilePacket("Bank.db", std::string("\x00\x02\x03>:", 5))), kAckYes);
    EXPECT_EQ(Feed(kEnd), "");
    EXPECT_EQ(engine->Result(), result::kAllReceived);
    EXPECT_EQ(ReadFile(folder / "Upgrade" / "LIBKEELBOX.SO"), "new library");
    EXPECT_EQ(ReadFile(folder / "Upgrade" / "Bank.db"), std::string("\x00\x02\x03>:", 5));
    ASSERT_EQ(engine->Received().size(), 2u);
    EXPECT_EQ(engine->Received()[0].version, "1.3.2.7");
    EXPECT_EQ(engine->WorkFolder(), folder);
    EXPECT_EQ(engine->Progress(), 100);
    EXPECT_TRUE(HasStatus("버전업된 파일을 정상 수신하였습니다."));
}

// The same conversation cut into two pieces at every byte boundary gives the same files,
// answers and status lines as the whole.
TEST_F(EngineTest, InputSplitAtEveryByteBoundaryGivesTheSameRun) {
    const std::string stream = Reply("002") + FilePacket("A.TXT", "first file") +
                               FilePacket("B.BIN", std::string("\x02\x03\x00x", 4), "9") + kEnd;
    Connected();
    const std::string whole = Feed(stream);
    const std::vector<std::string> wholeStatus = engine->StatusLines();
    ASSERT_EQ(engine->Result(), result::kAllReceived);
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        Connected();
        std::string sent = Feed(stream.substr(0, cut));
        sent += Feed(stream.substr(cut));
        ASSERT_EQ(sent, whole) << cut;
        ASSERT_EQ(engine->Result(), result::kAllReceived) << cut;
        ASSERT_EQ(engine->StatusLines(), wholeStatus) << cut;
        ASSERT_EQ(ReadFile(folder / "Upgrade" / "B.BIN"), std::string("\x02\x03\x00x", 4));
    }
    // And one byte at a time.
    Connected();
    std::string sent;
    for (char c : stream)
        sent += Feed(std::string(1, c));
    EXPECT_EQ(sent, whole);
    EXPECT_EQ(engine->StatusLines(), wholeStatus);
}

TEST_F(EngineTest, EndPacketWithAnotherCountThanAnnouncedGives17) {
    Connected();
    Feed(Reply("003"));
    Feed(FilePacket("A.TXT", "a"));
    Feed(FilePacket("B.TXT", "b"));
    EXPECT_EQ(Feed(kEnd), kAbort);
    EXPECT_EQ(engine->Result(), result::kCountMismatch);
    EXPECT_TRUE(HasStatus("요청한 파일수와 받은 파일수가 맞지 않습니다."));
}

// Packets the engine refuses to turn into files: skipped whole, not counted, nothing
// written outside the Upgrade folder.
TEST_F(EngineTest, UnusableFileHeadersAreSkippedAndNotCounted) {
    const std::vector<std::string> refused = {
        PackPacket('F', "<A.TXT:1:>x"),           // no version
        PackPacket('F', "<:1:1.0>x"),             // no name
        PackPacket('F', "<A.TXT::1.0>x"),         // no size
        PackPacket('F', "<A.TXT:1x:1.0>x"),       // size not a number
        PackPacket('F', "<../evil.txt:1:1.0>x"),  // a path, not a plain name
        PackPacket('F', "</tmp/evil:1:1.0>x"),
        PackPacket('F', "<sub\\evil:1:1.0>x"),
        PackPacket('F', "<..:1:1.0>x"),
        PackPacket('F', "<" + std::string(31, 'N') + ":1:1.0>x"),  // name too long
        PackPacket('F', "<A.TXT:1:12345678901234>x"),              // version too long
        PackPacket('F', "no header at all"),
        PackPacket('F', ""),
    };
    for (const std::string& packet : refused) {
        Connected();
        Feed(Reply("001"));
        EXPECT_EQ(Feed(packet + FilePacket("OK.TXT", "ok")), kAckYes) << packet;
        EXPECT_EQ(engine->CompletedFiles(), 1);
        EXPECT_EQ(engine->Received().size(), 1u);
        EXPECT_EQ(Feed(kEnd), "");
        EXPECT_EQ(engine->Result(), result::kAllReceived);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Upgrade" / "A.TXT"));
    // The skipped packet alone does not make the count.
    Connected();
    Feed(Reply("001"));
    Feed(PackPacket('F', "<A.TXT:1:>x"));
    Feed(kEnd);
    EXPECT_EQ(engine->Result(), result::kCountMismatch);
}

TEST_F(EngineTest, FileOfAnotherSizeThanAnnouncedIsRefusedAndKept) {
    Connected();
    Feed(Reply("001"));
    EXPECT_EQ(Feed(FilePacket("A.TXT", "short", "1.0", 10)), kAckNo + kAbort);
    EXPECT_EQ(engine->Result(), result::kFailed);
    EXPECT_EQ(ReadFile(folder / "Upgrade" / "A.TXT"), "short");
    EXPECT_TRUE(HasStatus("수신받은 파일크기가 일치하지 않습니다."));
}

TEST_F(EngineTest, BrokenFramingEndsTheRun) {
    const std::vector<std::string> broken = {
        "X0000000005Y001\x03",  // no STX
        "\x02"
        "00000000x5Y001\x03",  // length not digits
        "\x02"
        "0000000001\x03",  // too short for type and ETX
        Reply("001") +
            [] {  // no ETX at the end
                std::string p = PackPacket('F', "<A:1:1>x");
                p.back() = '!';
                return p;
            }(),
    };
    for (const std::string& bytes : broken) {
        Connected();
        Feed(bytes);
        EXPECT_TRUE(engine->Finished()) << bytes;
        EXPECT_EQ(engine->Result(), result::kFailed);
    }
}

TEST_F(EngineTest, FourRefusedConnectionsAlternatePortsAndGive12) {
    options.firstPort = kSecondPort;
    engine = std::make_unique<UpgradeEngine>(options);
    engine->Start();
    std::vector<std::uint16_t> ports;
    while (std::optional<std::uint16_t> port = engine->TakeConnectRequest()) {
        ports.push_back(*port);
        engine->OnConnectFailed(10061);
    }
    EXPECT_EQ(ports, (std::vector<std::uint16_t>{7401, 7400, 7401, 7400}));
    EXPECT_EQ(engine->Result(), result::kUnreachable);
    EXPECT_EQ(engine->StatusLines().back(), "서버에 연결할수 없습니다.");
    EXPECT_TRUE(
        HasStatus("접속 실패 : WSAECONNREFUSED - The attempt to connect was forcefully rejected."));
    EXPECT_EQ(engine->WorkFolder(), options.startFolder);
    EXPECT_EQ(engine->TakeOutput(), "");
}

// The login's "ErrorCode" line shows the socket layer's last error, not a fixed 0.
TEST_F(EngineTest, TheLoginShowsTheLastSocketError) {
    Connected();
    EXPECT_TRUE(HasStatus("ErrorCode : 0"));
    engine = std::make_unique<UpgradeEngine>(options);
    engine->Start();
    engine->TakeConnectRequest();
    engine->OnConnectFailed(10061);
    ASSERT_TRUE(engine->TakeConnectRequest());
    engine->OnConnected();
    EXPECT_TRUE(HasStatus("ErrorCode : 10061"));
}

TEST_F(EngineTest, TwentyOneSilentSecondsGive13EvenWhileAFileArrives) {
    Connected();
    Feed(Reply("001"));
    const std::string packet = FilePacket("A.TXT", "0123456789");
    Feed(packet.substr(0, packet.size() - 3));
    for (int second = 1; second < kSilenceLimitSeconds; ++second)
        engine->OnTick();
    Feed(packet.substr(packet.size() - 3, 1));  // data starts the count again
    for (int second = 1; second < kSilenceLimitSeconds; ++second)
        engine->OnTick();
    EXPECT_FALSE(engine->Finished());
    engine->OnTick();
    EXPECT_EQ(engine->Result(), result::kTimedOut);
    EXPECT_EQ(engine->TakeOutput(), kAbort);
    EXPECT_TRUE(HasStatus("Socket Time Out : 서버의 응답이 없습니다."));
}

TEST_F(EngineTest, OtherEndsOfTheRun) {
    // The server closes the connection.
    Connected();
    Feed(Reply("001"));
    engine->OnPeerClosed();
    EXPECT_EQ(engine->Result(), result::kServerClosed);
    EXPECT_EQ(engine->TakeMessage(), "서버 연결 해제");
    EXPECT_EQ(engine->TakeOutput(), "");
    // The user cancels.
    Connected();
    engine->OnCancel();
    EXPECT_EQ(engine->Result(), result::kCancelled);
    EXPECT_EQ(engine->TakeOutput(), kAbort);
    // A cancel while only checking for newer files also tells the server.
    options.checkOnly = true;
    Connected();
    engine->OnCancel();
    EXPECT_EQ(engine->TakeOutput(), kAbort);
    options.checkOnly = false;
    // More than the queue holds in one read is taken in pieces.
    Connected();
    Feed(Reply("001"));
    const std::string whole = FilePacket("HUGE.DAT", std::string(kQueueLimit + 1, 'h'));
    EXPECT_EQ(Feed(whole), kAckYes);
    EXPECT_EQ(engine->CompletedFiles(), 1);
    EXPECT_FALSE(HasStatus("Socket Queue : Overfolw"));
    // A large file passes through without filling the queue.
    Connected();
    Feed(Reply("001"));
    const std::string big(kQueueLimit + 100, 'b');
    const std::string packet = FilePacket("BIG.DAT", big);
    for (std::size_t at = 0; at < packet.size(); at += 65536)
        Feed(packet.substr(at, 65536));
    EXPECT_EQ(engine->CompletedFiles(), 1);
    EXPECT_EQ(std::filesystem::file_size(folder / "Upgrade" / "BIG.DAT"), big.size());
}

TEST_F(EngineTest, MissingProductKeyOrMainFolder) {
    // No product key: nothing is sent, the silence ends the run.
    options.installed.reset();
    Connected();
    EXPECT_EQ(loginRequest, "");
    for (int second = 0; second < kSilenceLimitSeconds; ++second)
        engine->OnTick();
    EXPECT_EQ(engine->Result(), result::kTimedOut);
    // No SETUP.EXE entry: no main folder.
    options.installed = std::vector<InstalledFile>{{"LIBKEELBOX.SO", "/p/", "1"}};
    Connected();
    EXPECT_EQ(loginRequest, kAbort);
    EXPECT_EQ(engine->Result(), result::kFailed);
    EXPECT_EQ(engine->TakeMessage(),
              "업그레이드 메인 디렉토리를 찾을수 없습니다. \n 레지스트리를 확인하세요");
}

// Half files left by a run that ended early are gone before a download begins (a check for
// newer files leaves the folder alone); a file larger than the disk's free space is refused
// before a byte is written.
TEST_F(EngineTest, TheDownloadFolderStartsEmptyAndAFileThatCannotFitIsRefused) {
    std::filesystem::create_directories(folder / "Upgrade");
    std::ofstream(folder / "Upgrade" / "HALF.DAT") << "half";
    options.checkOnly = true;
    Connected();
    EXPECT_TRUE(std::filesystem::exists(folder / "Upgrade" / "HALF.DAT"));
    options.checkOnly = false;
    Connected();
    EXPECT_TRUE(std::filesystem::is_empty(folder / "Upgrade"));

    Feed(Reply("001"));
    Feed(FilePacket("HUGE.DAT", "x", "1.0", std::uint64_t{1} << 60));
    EXPECT_EQ(engine->Result(), result::kFailed);
    EXPECT_FALSE(std::filesystem::exists(folder / "Upgrade" / "HUGE.DAT"));
    bool said = false;
    for (const std::string& line : engine->StatusLines())
        said |= line.find("디스크 공간이 부족하여") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(EngineTest, FileThatCannotBeCreatedEndsWith0) {
    Connected();
    Feed(Reply("001"));
    std::filesystem::create_directories(folder / "Upgrade" / "A.TXT");  // a folder in the way
    Feed(FilePacket("A.TXT", "x"));
    EXPECT_EQ(engine->Result(), result::kFailed);
    EXPECT_TRUE(engine->Received().empty());
}

}  // namespace
