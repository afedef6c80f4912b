// Whole transfer runs, headless, against the sandbox EDI host as a separate process: sending
// between two users, receiving with and without waiting documents, the result lists, the
// delivery list after a send, appending, notices and registry updates applied on closing.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/keelbox/flows/flows_fixture.h"
#include "tests/support/host_process/host_process.h"

namespace keelbox::testing {
namespace {

namespace fs = std::filesystem;

// The users file written in SetUp gives these two accounts the passwords secret1 and secret2 and
// adds a third account, NRB0000, used as the sender of the leftover batch.
constexpr const char* kSender = "APT0001";
constexpr const char* kReceiver = "APT0002";

// Fixture that starts a fresh host process for each test, with its own state folder, users file
// and log, so sessions and waiting documents never carry over between tests.
class HostRunTest : public FlowsTest {
protected:
    void SetUp() override {
        FlowsTest::SetUp();
        state_ = dir_ / "state";
        fs::create_directories(state_);
        WriteBytes(dir_ / "users", std::string(kSender) + " secret1\n" + kReceiver +
                                       " secret2\nNRB0000 bankpw bank\n");
        // Port 0 lets the host choose a free port, which As later reads back through host_.port().
        ASSERT_TRUE(host_.Start(
            wbtest::EdihostProgram(),
            {"--port", "0", "--state", state_.string(), "--users", (dir_ / "users").string(),
             "--log", (dir_ / "host.log").string(), "--timeout", "5"}));
    }

    // Any id other than kSender is given secret2, the receiver's password.
    void As(const char* user) {
        Configure(user, user == std::string(kSender) ? "secret1" : "secret2", host_.port());
    }

    // One send file with its envelope made from HEADERINFO, addressed to the receiver.
    void PlanSend(const std::string& file, const std::string& document, const std::string& body) {
        WriteBytes(dir_ / "send" / file, body);
        // Each call appends one numbered entry: COUNT is read as n, 0 when absent, the entry is
        // written under index n and COUNT becomes n+1, so two calls fill entries 0 and 1 with
        // COUNT 2.
        auto key = Section(kRoot, kHeaderInfo);
        const std::int64_t n = key.ReadInteger("COUNT").value_or(0);
        ASSERT_TRUE(key.WriteText(NumberedName("FILENAME", n), file));
        ASSERT_TRUE(key.WriteText(NumberedName("DOCNAME", n), document));
        // The receiver is written with a trailing semicolon after the id.
        ASSERT_TRUE(key.WriteText(NumberedName("RECEIVER", n), std::string(kReceiver) + ";"));
        ASSERT_TRUE(key.WriteInteger(NumberedName("TYPE", n), 0));
        ASSERT_TRUE(key.WriteInteger("COUNT", n + 1));
        // HEADERCHECK turns on the envelope taken from these entries.
        SetInteger(kRoot, kUserInfo, "HEADERCHECK", 1);
    }

    // Queues a document for the receiver by running the host program's post command against the
    // same state folder; an empty document name leaves out --docname and the scratch file is named
    // just "post-".
    void Post(const std::string& kind, const std::string& document, const std::string& body) {
        const fs::path file = dir_ / ("post-" + document);
        WriteBytes(file, body);
        std::vector<std::string> args{"post",   "--state", state_.string(), "--to",       kReceiver,
                                      "--kind", kind,      "--file",        file.string()};
        if (!document.empty()) {
            args.push_back("--docname");
            args.push_back(document);
        }
        std::string out;
        // A non-zero exit fails the test and prints the program's output.
        ASSERT_EQ(wbtest::RunProgram(wbtest::EdihostProgram(), args, &out), 0) << out;
    }

    // Counts the host's sessions as the occurrences of "connected" in its log; ++at moves the
    // search past each match so every one is counted once.
    int Sessions() const {
        const std::string log = ReadBytes(dir_ / "host.log");
        int n = 0;
        for (std::size_t at = 0; (at = log.find("connected", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }

    fs::path state_;
    wbtest::HostProcess host_;
};

// With nothing waiting, the receive reports 0, the send never begins, the progress ends at 100 and
// the display closes.
TEST_F(HostRunTest, ReceiveWithNothingWaitingGivesZero) {
    As(kReceiver);
    const RunOutcome r = Run(OpKind::Receive);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.receive, 0);
    EXPECT_EQ(r.send, send_result::kNeverBegan);
    EXPECT_TRUE(Said("수신받을 문서가 없습니다."));
    EXPECT_TRUE(display_.closed);
    EXPECT_EQ(display_.percents.back(), 100);
    // The daily log got its start and end lines around the run.
    const std::string log =
        ReadBytes(DailyLog::FileFor(dir_ / "result", platform::clock::SystemClock().Now()));
    EXPECT_NE(log.find(Cp("수신받을 문서가 없습니다.")), std::string::npos);
}

// Two planned sends reach the receiver as files named by their document names, AP300 and AP301,
// with the bodies unchanged.
TEST_F(HostRunTest, SentDocumentsReachTheReceiver) {
    As(kSender);
    PlanSend("BILL1.TXT", "AP300", "first body\r\n");
    PlanSend("BILL2.TXT", "AP301", "second body\r\n");
    SetInteger(kRoot, kUserInfo, "DELETECHECK", 1);
    const RunOutcome sent = Run(OpKind::Send);
    EXPECT_EQ(sent.send, 2);
    EXPECT_EQ(sent.receive, receive_result::kNeverBegan);
    EXPECT_TRUE(Said(" [2개 파일] 송신 완료되었습니다. "));
    EXPECT_TRUE(fs::is_empty(dir_ / "send"));  // DELETECHECK cleared the send folder
    // One file window was opened, and it was opened with true.
    EXPECT_EQ(display_.fileWindows, std::vector<bool>{true});

    (void)store_->DeleteKey("Software");
    view_.events.clear();
    As(kReceiver);
    const RunOutcome got = Run(OpKind::Receive);
    EXPECT_EQ(got.receive, 2);
    EXPECT_TRUE(Said(" [2개 문서] 수신 완료되었습니다. "));
    EXPECT_EQ(ReadBytes(dir_ / "recv" / "AP300"), "first body\r\n");
    EXPECT_EQ(ReadBytes(dir_ / "recv" / "AP301"), "second body\r\n");
    // The receive splits the fetched batch file into its documents and removes it.
    EXPECT_FALSE(fs::exists(dir_ / "recv" / "EDIBATCH"));

    // Received once, the documents are no longer new; a re-receive of received ones finds them.
    view_.events.clear();
    EXPECT_EQ(Run(OpKind::Receive).receive, 0);
    // Only a re-receive with the status set to Received finds the two documents again; a plain
    // receive now reports 0.
    const RunOutcome again = Run(OpKind::ReReceive, [](TransferRun& run) {
        run.Conditions().status = StatusChoice::Received;
    });
    EXPECT_EQ(again.receive, 2);
}

TEST_F(HostRunTest, ABatchLeftUnsplitIsSplitFirstAndNothingIsReceivedOverIt) {
    // A run cut off after the host counted its batch as fetched left it unsplit: the host will
    // not send it again, so the next run splits it before anything else and does no transfer.
    As(kReceiver);
    const std::string body = "11 the bank's answer\r\n";
    char head[128];
    // Builds a batch header with fixed widths: the body size as ten digits, 22 here as 0000000022,
    // the sender padded to ten, the document to six, then 001 and the receiver padded to ten.
    std::snprintf(head, sizeof head, "<<NEHEAD>>1N%010zu          %-10.10s%-6.6s001%-10.10s\r\n",
                  body.size(), "NRB0000", "AP400", kReceiver);
    WriteBytes(dir_ / "recv" / "EDIBATCH", std::string(head) + body);
    Post("ap200", "", "new work\r\n");  // waiting at the host meanwhile
    // Receive runs first and rewrites the leftover afterwards, so SendReceive meets the same
    // leftover; both split it without contacting the host, and SendReceive sends nothing.
    for (OpKind kind : {OpKind::Receive, OpKind::SendReceive}) {
        const RunOutcome r = Run(kind);
        if (kind == OpKind::Receive) {
            EXPECT_EQ(r.receive, 1);
            EXPECT_EQ(ReadBytes(dir_ / "recv" / "AP400"), body);
            EXPECT_FALSE(fs::exists(dir_ / "recv" / "EDIBATCH"));
            EXPECT_TRUE(Said(std::string(kLeftoverBatchNotice)));
            EXPECT_EQ(Sessions(), 0);  // the host was not asked
            // The split documents are the client's to apply; put them away as it would.
            fs::remove(dir_ / "recv" / "AP400");
            WriteBytes(dir_ / "recv" / "EDIBATCH", std::string(head) + body);
        } else {
            EXPECT_EQ(r.receive, 1);
            EXPECT_EQ(r.send, send_result::kNeverBegan);  // nothing left the machine
            EXPECT_EQ(Sessions(), 0);
        }
    }
    // With the leftover handed on, the next receive fetches what waits at the host.
    fs::remove(dir_ / "recv" / "AP400");
    // The posted work had no document name and arrives as AP200, fetched only once no leftover
    // batch remains.
    EXPECT_EQ(Run(OpKind::Receive).receive, 1);
    EXPECT_EQ(ReadBytes(dir_ / "recv" / "AP200"), "new work\r\n");
}

// An empty SENDDIR stops the send with kNoSendDir before any connection, and the receive half
// never begins.
TEST_F(HostRunTest, SendAndReceiveWhoseSendFailsNeverReceives) {
    As(kSender);
    SetText(kRoot, kUserInfo, "SENDDIR", "");
    const RunOutcome r = Run(OpKind::SendReceive);
    EXPECT_EQ(r.send, send_result::kNoSendDir);
    EXPECT_EQ(r.receive, receive_result::kNeverBegan);
    EXPECT_EQ(Sessions(), 0);
}

// RESULTCHECK adds a second connection after the send that fetches the delivery results into
// RPTEDI and shows one delivery list.
TEST_F(HostRunTest, ResultCheckFetchesDeliveryResultsOnASecondConnection) {
    As(kSender);
    PlanSend("BILL1.TXT", "AP300", "body\r\n");
    SetInteger(kRoot, kUserInfo, "RESULTCHECK", 1);
    const RunOutcome r = Run(OpKind::Send);
    EXPECT_EQ(r.send, 1);
    EXPECT_EQ(Sessions(), 2);
    EXPECT_EQ(display_.deliveryLists, 1);
    EXPECT_GT(fs::file_size(dir_ / "result" / "RPTEDI"), 0u);
}

// A send-and-receive with RESULTCHECK makes three sessions, ordered in the host log as upload,
// then the empty receive, then the delivery-results request.
TEST_F(HostRunTest, SendAndReceiveFetchesDeliveryResultsLast) {
    As(kSender);
    PlanSend("BILL1.TXT", "AP300", "body\r\n");
    SetInteger(kRoot, kUserInfo, "RESULTCHECK", 1);
    const RunOutcome r = Run(OpKind::SendReceive);
    EXPECT_EQ(r.send, 1);
    EXPECT_EQ(r.receive, 0);
    EXPECT_EQ(Sessions(), 3);
    const std::string log = ReadBytes(dir_ / "host.log");
    const auto upload = log.find("upload");
    const auto receive = log.find("receive: nothing waits");
    const auto results = log.find("GET_SENDRSLT");
    ASSERT_NE(results, std::string::npos);
    EXPECT_LT(upload, receive);
    EXPECT_LT(receive, results);
    EXPECT_EQ(display_.deliveryLists, 1);
}

// ResultAll fills RPTEDI with whole 90-byte records; after a receive, ReceiptAll fills RPTRECV on
// the receiver's side.
TEST_F(HostRunTest, ResultListsOfBothKinds) {
    As(kSender);
    PlanSend("BILL1.TXT", "AP300", "body\r\n");
    ASSERT_EQ(Run(OpKind::Send).send, 1);
    EXPECT_EQ(Run(OpKind::ResultAll).receive, list_result::kDone);
    EXPECT_EQ(fs::file_size(dir_ / "result" / "RPTEDI") % 90, 0u);
    EXPECT_GT(fs::file_size(dir_ / "result" / "RPTEDI"), 0u);

    (void)store_->DeleteKey("Software");
    As(kReceiver);
    ASSERT_EQ(Run(OpKind::Receive).receive, 1);
    EXPECT_EQ(Run(OpKind::ReceiptAll).receive, list_result::kDone);
    EXPECT_GT(fs::file_size(dir_ / "result" / "RPTRECV"), 0u);
}

// The same document name arrives once with APPENDCHECK off, replacing the old file, and once with
// it on, appended after the old content.
TEST_F(HostRunTest, AppendCheckAppendsOrReplacesADocumentOfTheSameName) {
    As(kReceiver);
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        SetInteger(kRoot, kUserInfo, "APPENDCHECK", append ? 1 : 0);
        WriteBytes(dir_ / "recv" / "DOC01", "old\r\n");
        Post("file", "DOC01", "new\r\n");
        EXPECT_EQ(Run(OpKind::Receive).receive, 1);
        EXPECT_EQ(ReadBytes(dir_ / "recv" / "DOC01"), append ? "old\r\nnew\r\n" : "new\r\n");
    }
}

// A notice and two registry-update documents arrive in one receive; the notice is shown once with
// its CP949 text, and the update sets host 1's address and DELETECHECK, as read back after the
// run.
TEST_F(HostRunTest, NoticeAndRegistryUpdateAreActedOnWhenTheWindowCloses) {
    As(kReceiver);
    Post("notice", "", Cp("관리비 고지 안내\r\n"));
    Post("upgrade", "UP005", "S COMM/HOST-IP1=10.9.8.7\r\nI USERINFO/DELETECHECK=1\r\n");
    Post("upgrade", "UP999", "rem applied after the registry update\r\n");
    view_.yesNoAnswers = {true};
    const RunOutcome r = Run(OpKind::Receive);
    EXPECT_EQ(r.receive, 3);
    ASSERT_EQ(display_.notices.size(), 1u);
    EXPECT_EQ(ReadBytes(display_.notices[0]), Cp("관리비 고지 안내\r\n"));
    Settings settings(*store_, kRoot);
    EXPECT_EQ(settings.ReadHost(1).ip, "10.9.8.7");
    EXPECT_TRUE(settings.ReadUserInfo().deleteCheck);
    EXPECT_FALSE(fs::exists(dir_ / "result" / "UPREG.DAT"));  // applied, then removed
}

// The host refuses the wrong password, and the receive ends as kTransferFailed with the stop
// message.
TEST_F(HostRunTest, WrongPasswordFailsTheReceiveWithTheHostsMessage) {
    Configure(kReceiver, "wrong", host_.port());
    const RunOutcome r = Run(OpKind::Receive);
    EXPECT_EQ(r.receive, receive_result::kTransferFailed);
    EXPECT_TRUE(Said("파일 송수신중지."));
}

}  // namespace
}  // namespace keelbox::testing
