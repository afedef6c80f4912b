// The staged host as a process on loopback, driven through whole sessions by the test client.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "platform/text/cp949.h"
#include "tests/support/host_process/host_process.h"
#include "tests/tools/edihost/edi_client.h"
#include "tests/tools/edihost/fixtures.h"

namespace edihost::test {
namespace {

namespace fs = std::filesystem;

using wbtest::HostProcess;
using wbtest::RunProgram;

// Path of the edihost program that both HostProcess and RunProgram launch.
const std::string kProgram = wbtest::EdihostProgram();

// Gzip-wraps a body the way a client does for a 'C' document. 16 + MAX_WBITS selects the gzip
// format, and a buffer sized from deflateBound lets one Z_FINISH call finish the stream.
std::string Gzip(const std::string& plain) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Inflates a gzip body into a 1 MiB buffer with one Z_FINISH call. Only bodies up to that size
// come back whole.
std::string Gunzip(const std::string& packed) {
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each test runs its own host process on a fresh directory. The users file sits at the top, and
// the host's state directory, with its rules file, sits underneath.
class HostE2E : public ::testing::Test {
protected:
    fs::path dir;
    fs::path state;
    HostProcess host;

    void SetUp() override {
        // The directory is named after the test, under WB_TEST_SCRATCH or under /tmp when that is
        // unset. It is removed first so that nothing left by an earlier run reaches the host.
        const char* scratch = std::getenv("WB_TEST_SCRATCH");
        dir = fs::path(scratch ? scratch : "/tmp") /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        state = dir / "state";
        fs::create_directories(state);
        // Two ordinary users, plus NRB0000, which the third column marks as the bank that answers
        // the AP300 documents sent to it.
        WriteText(dir / "users",
                  "# id password [bank]\nAPT01 secret1\nAPT02 secret2\n"
                  "NRB0000 bankpw bank\n");
        // There is a single rule: the account 22222222222 fails with X0012. Every other row falls
        // back to Y0000.
        WriteText(state / "rules.txt", "222-222-22222 X 0012\n");
    }

    // Port 0, read back through host.port(), lets the host take a free port. The two-second
    // timeout ends idle sessions, and any extra options are appended after these.
    void StartHost(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--port",    "0",
                                      "--state",   state.string(),
                                      "--users",   (dir / "users").string(),
                                      "--log",     (dir / "host.log").string(),
                                      "--timeout", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(host.Start(kProgram, args)) << "host did not start";
    }

    // A session up to a successful login.
    void Open(EdiClient& client, const std::string& user, const std::string& password) {
        // Key exchange must come before login. The host answers a login sent first with a NAK, as
        // SurvivesSilentAndGarbageClientsAndCompressesWhenAsked shows.
        ASSERT_TRUE(client.Connect(host.port()));
        ASSERT_TRUE(client.KeyExchange(user));
        ASSERT_TRUE(client.Login(user, password)) << client.last_message();
    }

    // Runs one whole session for a single fetch and logs out, so each call sees the host's stored
    // state afresh. confirm decides whether the receipt is acknowledged.
    std::optional<std::string> FetchAs(const std::string& user, const std::string& password,
                                       const std::string& request, const std::string& reply,
                                       const Conditions& c, bool confirm) {
        EdiClient client;
        Open(client, user, password);
        auto got = client.Fetch(request, reply, c, confirm);
        client.Logout();
        return got;
    }

    // Uploads the file in a session of its own under the name SENDFILE.TMP. A refusal fails the
    // test with the host's message.
    void Send(const std::string& user, const std::string& password, const std::string& file) {
        EdiClient client;
        Open(client, user, password);
        ASSERT_TRUE(client.SendFile("SENDFILE.TMP", file)) << client.last_message();
        client.Logout();
    }
};

// Builds an AP300 request from APT01 to the bank: one block of two rows totalling 120000, under an
// 'N' header sized to the body.
std::string Ap300Document() {
    const std::string body =
        Ap300Head("G001", "20240110", "4") + Ap300Row(1, "111-11-111111", "101", "1001", 50000) +
        Ap300Row(2, "22222222222", "101", "1002", 70000) + Ap300Tail(2, 120000);
    return Header('N', body.size(), "APT01", "AP300", {"NRB0000"}) + body;
}

TEST_F(HostE2E, SendAnswerReceiveReReceiveAndResultLists) {
    StartHost();
    const std::string memo = "memo text for APT02\r\n";
    const std::string packed = Gzip(memo);
    // One upload carries two documents: the AP300 for the bank and a gzip memo for APT02. The
    // memo's 'C' header gives both the plain size and the packed size.
    Send("APT01", "secret1",
         Ap300Document() + Header('C', memo.size(), "APT01", "MEMO", {"APT02"}, packed.size()) +
             packed);

    // The bank's answer waits for the sender, row by row with the rules applied.
    auto batch =
        FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {"", "S1", "", ""}, true);
    ASSERT_TRUE(batch);
    auto docs = SplitBatch(*batch);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].sender(), "NRB0000   ");
    EXPECT_EQ(docs[0].name(), "AP400 ");
    // Receiver count 001 at column 48, then APT01 padded to ten columns, so the answer goes back
    // to the original sender.
    EXPECT_EQ(docs[0].header.substr(48, 13), "001APT01     ");
    const std::string& ap400 = docs[0].body;
    ASSERT_EQ(ap400.size(), 4u * 100);
    // Row 1 took the default Y0000. Row 2's account matches the dashed rule once dashes are
    // ignored, so it failed with X0012.
    EXPECT_EQ(ap400.substr(100 + 93, 5), "Y0000");
    EXPECT_EQ(ap400.substr(200 + 93, 5), "X0012");
    EXPECT_EQ(ap400.substr(0, 2), "11");
    // The head line comes back unchanged, including the 4 given to Ap300Head at column 94.
    EXPECT_EQ(ap400.substr(94, 4), "4   ");

    // Fetched documents are not handed out again as new, but on re-receive by conditions.
    EXPECT_EQ(
        FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {"", "S1", "", ""}, true),
        std::string());
    // S1 with blank fields asks only for new documents. S3 re-receives by sender, document name
    // and a date-time range: the range from 2000 to 2999 finds the AP400 again, while a single day
    // in 2000 finds nothing.
    auto again = FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG",
                         {"NRB0000", "S3", "AP400", "20000101000000-29991231235900"}, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(SplitBatch(*again).size(), 1u);
    EXPECT_EQ(FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG",
                      {"NRB0000", "S3", "AP400", "20000101000000-20000102000000"}, true),
              std::string());

    // The compressed memo arrives decompressed (the host hands bodies out plain by default).
    auto memo_batch = FetchAs("APT02", "secret2", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {}, true);
    ASSERT_TRUE(memo_batch);
    auto memo_docs = SplitBatch(*memo_batch);
    ASSERT_EQ(memo_docs.size(), 1u);
    EXPECT_EQ(memo_docs[0].form(), 'N');
    EXPECT_EQ(memo_docs[0].body, memo);

    // Delivery results: both receivers have fetched; counts are left-aligned.
    auto sent =
        FetchAs("APT01", "secret1", "GET_SENDRSLT", "GET_SENDRSLT", {"", "S2", "", ""}, false);
    ASSERT_TRUE(sent);
    // Two 90-byte records, one per sent document, each ending in CR LF in its last two bytes.
    ASSERT_EQ(sent->size(), 180u);
    EXPECT_EQ(sent->substr(4, 7), "AP300  ");
    EXPECT_EQ(sent->substr(20, 11), "NRB0000    ");
    // The count sits at column 53, left-aligned in nine columns. The bank's fetch of the AP300
    // counts as one.
    EXPECT_EQ(sent->substr(53, 9), "1        ");
    EXPECT_EQ(sent->substr(90 + 4, 7), "MEMO   ");
    EXPECT_EQ(sent->substr(90 + 53, 9), "1        ");
    // The memo's record holds a Korean label at column 11 as six CP949 bytes, two per character.
    EXPECT_EQ(sent->substr(90 + 11, 6), platform::text::ToCp949("텍스트"));
    EXPECT_EQ(sent->substr(88, 2), "\r\n");

    // Receipt results: the answer from the bank, fetched twice.
    auto received = FetchAs("APT01", "secret1", "GET_RECEIVERSLT", "GET_RECEIVERSLT",
                            {"", "S2", "", ""}, false);
    ASSERT_TRUE(received);
    // APT01 received only the AP400. Its count of 2 is the first receive plus the matching S3
    // re-receive; receives that returned nothing add none.
    ASSERT_EQ(received->size(), 90u);
    EXPECT_EQ(received->substr(20, 11), "NRB0000    ");
    EXPECT_EQ(received->substr(53, 9), "2        ");
}

TEST_F(HostE2E, RefusesWrongPasswordUnknownUserAndForeignSender) {
    StartHost();
    struct Case {
        std::string user, password, message;
    } cases[] = {{"APT01", "wrong", "비밀번호가 틀립니다."},
                 {"NOBODY", "x", "등록되지 않은 사용자ID 입니다."}};
    for (const auto& c : cases) {
        EdiClient client;
        ASSERT_TRUE(client.Connect(host.port()));
        ASSERT_TRUE(client.KeyExchange(c.user));
        // The login is refused, and the host's CP949 message arrives in last_message as UTF-8.
        EXPECT_FALSE(client.Login(c.user, c.password));
        EXPECT_EQ(client.last_message(), c.message) << c.user;
    }
    // A document claiming another sender is refused as a whole; nothing reaches the bank.
    EdiClient client;
    Open(client, "APT01", "secret1");
    // An AP300 with only a head and a tail, whose header names APT02 as sender while the session
    // belongs to APT01.
    const std::string body = Ap300Head("G001", "20240110", "4") + Ap300Tail(0, 0);
    EXPECT_FALSE(
        client.SendFile("X", Header('N', body.size(), "APT02", "AP300", {"NRB0000"}) + body));
    EXPECT_EQ(client.last_message(), "1번째 문서: 송신자ID가 로그인ID와 다릅니다.");
    client.Logout();
    // No send result exists afterwards, so nothing of the refused upload was stored.
    EXPECT_EQ(FetchAs("APT01", "secret1", "GET_SENDRSLT", "GET_SENDRSLT", {}, false),
              std::string());
}

TEST_F(HostE2E, LargeUploadArrivesWholeAndAnUnreadableOneIsRefused) {
    StartHost();
    // Larger than the pieces the host decrypts as they arrive, and not a whole number of them.
    std::string body;
    // Line98 rows are appended until the body reaches 300000 bytes.
    for (int i = 0; body.size() < 300000; ++i)
        body += Line98("ROW " + std::to_string(i));
    Send("APT01", "secret1", Header('N', body.size(), "APT01", "BIG01", {"APT02"}) + body);
    auto batch = FetchAs("APT02", "secret2", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {}, true);
    ASSERT_TRUE(batch);
    auto docs = SplitBatch(*batch);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].body, body);

    // A file whose header byte is no cipher header is read to its end, refused, and the
    // session goes on.
    EdiClient client;
    Open(client, "APT01", "secret1");
    // Announces a 33-byte file by hand so that the raw bytes that follow can carry a bad header
    // byte.
    ASSERT_TRUE(client.SendPacket(MessageRequest("SEND_MSG_NRA", "APT01", "X", "33", {})));
    auto ack = client.ReadPacket();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ElementText(*ack, "TYPE"), "ACK");
    // 0x7f and 32 more bytes make exactly the announced 33. The host reads them all before its
    // NAK, and the session can still log out.
    ASSERT_TRUE(client.SendRaw("\x7f" + std::string(32, 'q')));
    auto refusal = client.ReadPacket();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(ElementText(*refusal, "TYPE"), "NAK");
    EXPECT_EQ(ElementText(*refusal, "CODE"), "22");
    EXPECT_TRUE(client.Logout());
}

TEST_F(HostE2E, PostedDocumentsArriveOnTheNextReceive) {
    StartHost();
    // Nothing waits for APT01 before anything is posted.
    EXPECT_EQ(FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {}, true),
              std::string());
    const std::string ap200 = Ap300Head("G001", "20240201", "0001") +
                              Ap300Row(1, "5555", "102", "1", 1000) + Ap300Tail(1, 1000);
    WriteText(dir / "ap200.txt", ap200);
    WriteText(dir / "notice.txt", "<html>notice</html>");
    std::string out;
    // The post command files a document directly into the state directory and prints POSTED. The
    // lowercase apt01 still reaches APT01.
    ASSERT_EQ(RunProgram(kProgram,
                         {"post", "--state", state.string(), "--to", "apt01", "--kind", "ap200",
                          "--file", (dir / "ap200.txt").string()},
                         &out),
              0);
    EXPECT_NE(out.find("POSTED"), std::string::npos);
    ASSERT_EQ(RunProgram(kProgram, {"post", "--state", state.string(), "--to", "APT01", "--kind",
                                    "notice", "--file", (dir / "notice.txt").string()}),
              0);
    // An upgrade document needs its name; a path-like name is refused.
    EXPECT_NE(RunProgram(kProgram, {"post", "--state", state.string(), "--to", "APT01", "--kind",
                                    "upgrade", "--file", (dir / "notice.txt").string()}),
              0);
    EXPECT_NE(
        RunProgram(kProgram, {"post", "--state", state.string(), "--to", "APT01", "--kind", "file",
                              "--docname", "../x", "--file", (dir / "notice.txt").string()}),
        0);

    // A receive the client never confirms leaves the documents new.
    auto unconfirmed = FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {}, false);
    ASSERT_TRUE(unconfirmed);
    EXPECT_EQ(SplitBatch(*unconfirmed).size(), 2u);
    // The unconfirmed receive above left both documents new. This confirmed receive returns the
    // identical batch, and only after it does the next receive find nothing.
    auto batch = FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {}, true);
    ASSERT_TRUE(batch);
    EXPECT_EQ(*batch, *unconfirmed);
    auto docs = SplitBatch(*batch);
    ASSERT_EQ(docs.size(), 2u);
    // The posted AP200 appears as sent by the bank NRB0000. The notice appears as sent by UPGRADE
    // under the name INFOR.
    EXPECT_EQ(docs[0].sender(), "NRB0000   ");
    EXPECT_EQ(docs[0].name(), "AP200 ");
    EXPECT_EQ(docs[0].body, ap200);
    EXPECT_EQ(docs[1].sender(), "UPGRADE   ");
    EXPECT_EQ(docs[1].name(), "INFOR ");
    EXPECT_EQ(FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {}, true),
              std::string());
}

TEST_F(HostE2E, SurvivesSilentAndGarbageClientsAndCompressesWhenAsked) {
    // --compress all makes the host send bodies gzipped. --reply-full-name keeps the _NRA suffix
    // in the reply name, which is why the fetch below expects RECEIVE_MSG_NRA.
    StartHost({"--compress", "all", "--reply-full-name"});
    // Stays connected and says nothing while others queue: its read time-out (two seconds)
    // ends its session and the host goes on.
    EdiClient silent;
    // silent lives until the end of the test, holding its connection open while the other clients
    // are served.
    ASSERT_TRUE(silent.Connect(host.port()));
    {
        EdiClient garbage;
        ASSERT_TRUE(garbage.Connect(host.port()));
        // A frame head whose size field is not a usable length. The client closes when the block
        // ends.
        garbage.SendRaw("size:9999999999xxxxxxxx");
    }
    {
        EdiClient wrong_order;  // logs in before the key exchange
        ASSERT_TRUE(wrong_order.Connect(host.port()));
        // A login sent before any key exchange gets a NAK reply.
        ASSERT_TRUE(wrong_order.SendPacket(LoginDocument("NRA2115", "APT01", "secret1")));
        auto reply = wrong_order.ReadPacket();
        ASSERT_TRUE(reply);
        EXPECT_EQ(ElementText(*reply, "TYPE"), "NAK");
    }
    WriteText(dir / "file.bin", std::string(5000, 'z'));
    ASSERT_EQ(RunProgram(kProgram,
                         {"post", "--state", state.string(), "--to", "APT02", "--kind", "upgrade",
                          "--docname", "UP001", "--file", (dir / "file.bin").string()}),
              0);
    auto batch = FetchAs("APT02", "secret2", "RECEIVE_MSG_NRA", "RECEIVE_MSG_NRA", {}, true);
    ASSERT_TRUE(batch);
    auto docs = SplitBatch(*batch);
    ASSERT_EQ(docs.size(), 1u);
    // The body is compressed on the way out: form 'C', with the plain length 5000 still in the
    // length field at column 12.
    EXPECT_EQ(docs[0].form(), 'C');
    EXPECT_EQ(docs[0].header.substr(12, 10), "0000005000");
    EXPECT_EQ(Gunzip(docs[0].body), std::string(5000, 'z'));
}

TEST_F(HostE2E, RefuseOptionRefusesOneKindOfRequestAfterLogin) {
    // Only RECEIVE_MSG requests are refused, after login and with code 98. The suffixed form
    // counts as the same request.
    StartHost({"--refuse", "RECEIVE_MSG"});
    // Sends still go through; receives, with or without a suffix, get the refusal.
    Send("APT01", "secret1", Ap300Document());
    for (const char* request : {"RECEIVE_MSG_NRA", "RECEIVE_MSG"}) {
        SCOPED_TRACE(request);
        EdiClient client;
        Open(client, "APT01", "secret1");
        EXPECT_FALSE(client.Fetch(request, "RECEIVE_MSG", {}, true));
        EXPECT_EQ(client.last_code(), "98");
        EXPECT_EQ(client.last_message(),
                  "요청하신 업무를 처리할 수 없습니다. 잠시 후 다시 하십시오.");
        EXPECT_TRUE(client.Logout());
    }
    // Restarting on the same state directory without the option shows that the AP400 was kept.
    host.Stop();
    StartHost();
    auto batch = FetchAs("APT01", "secret1", "RECEIVE_MSG_NRA", "RECEIVE_MSG", {}, true);
    ASSERT_TRUE(batch);
    EXPECT_EQ(SplitBatch(*batch).size(), 1u);  // the bank's AP400 waited meanwhile
}

}  // namespace
}  // namespace edihost::test
