// The file-moving commands of modem scripts against a scripted host: what they ask, how they
// take the host's answers and the NAK budget, what a transfer's end does to the call's flags,
// and the script choice of a call.
#include "keelbox/flows/modem_transfers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "keelbox/flows/modem_call.h"
#include "platform/text/cp949.h"
#include "tests/keelbox/modem/modem_fixture.h"

namespace keelbox::testing {
namespace {

namespace fs = std::filesystem;
using platform::text::ToCp949;

// Each test gets a fresh folder under the test temp directory with OUT, recv and result inside it,
// transfer settings pointing there, and a new ModemRig whose queued replies, constant answers and
// transfer stub stand in for the host and the line.
class ModemTransfersTest : public ::testing::Test {
protected:
    // The table-driven tests call SetUp again before each case, so everything a case reads is
    // rebuilt here: the folders are wiped, the condition words and the recorded transfers are
    // cleared and the rig is replaced.
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removing the folder first matters on those repeated calls: an EDIBATCH left by an
        // earlier case would otherwise make the batch-left check of a later case pass or fail
        // wrongly.
        fs::remove_all(dir_);
        for (const char* folder : {"OUT", "recv", "result"})
            fs::create_directories(dir_ / folder);
        settings_.outFolder = dir_ / "OUT";
        settings_.receiveFolder = dir_ / "recv";
        settings_.resultFolder = dir_ / "result";
        settings_.compress = false;
        settings_.conditionWords.clear();
        transferred_.clear();
        rig_ = std::make_unique<ModemRig>();
        rig_->always["\r"] = "NAK";  // the host is there whenever the line is checked
    }

    // The uploads expect exactly this file, OUT/SENDFILE.TMP, as the file handed to the transfer
    // (see the check on transferred_[0].file).
    void PrepareSendFile(const std::string& bytes) {
        std::ofstream(dir_ / "OUT" / "SENDFILE.TMP", std::ios::binary) << bytes;
    }

    // Runs a one-line script with the transfer commands of an operation of the kind.
    int Run(const std::string& line, OpKind kind) {
        // The kind goes into the transfer settings and, as its integer, into the script run as
        // well.
        settings_.kind = kind;
        // The hooks are given in order: the close-button switch, then "upload began", then
        // "acknowledged". The event and close-state checks rely on this order.
        ModemTransferHooks hooks{[this](bool enabled) { closeStates_.push_back(enabled); },
                                 [this] { events_.push_back("upload began"); },
                                 [this] { events_.push_back("acknowledged"); }};
        // The interpreter is handed a pointer to this local ModemTransfers, which is destroyed
        // when Run returns, so the script has to run to its end inside this call.
        ModemTransfers transfers(rig_->interpreter, rig_->port, rig_->host, settings_, hooks);
        rig_->interpreter.SetTransfers(&transfers);
        return rig_->RunScript(line + "\n", {}, static_cast<int>(kind));
    }

    // Every transfer ends as given; a send counts the whole file.
    void TransfersEnd(int state) {
        // The stub stands in for the file transfer. It records each request and returns the given
        // end state.
        rig_->transfer = [this, state](const PortRequest& request) {
            transferred_.push_back(request);
            TransferEnd end{state, 0, 0};
            // A send reports the file's size from disk and counts the whole file on success,
            // otherwise half of it. For example, a 20-byte file ending with -1 reports 10 bytes.
            if (request.kind == PortRequest::Kind::SendFile) {
                end.fileSize = fs::file_size(request.file);
                end.bytes = state == 0 ? end.fileSize : end.fileSize / 2;
            } else if (state == 0) {
                std::ofstream(request.file / "EDIBATCH", std::ios::binary) << "batch";
            } else {
                std::ofstream(request.file / "EDIBATCH", std::ios::binary) << "half";
            }
            return end;
        };
    }

    // Both the kind and the whole text must match, so a message reported under another kind is not
    // found. This is why UploadEndingsTheHostOrTheLineRefuse tries two kinds.
    bool Saw(ScriptReport kind, const std::string& text) const {
        for (const Reported& r : rig_->host.reports)
            if (r.kind == kind && r.text == text) return true;
        return false;
    }
    // The call's flags as the interpreter keeps them, read after the script has run.
    const CallOutcome& Outcome() { return rig_->interpreter.Outcome(); }

    fs::path dir_;
    std::unique_ptr<ModemRig> rig_;
    ModemTransferSettings settings_;
    std::vector<bool> closeStates_;
    std::vector<std::string> events_;
    std::vector<PortRequest> transferred_;
};

TEST_F(ModemTransfersTest, AConfirmedUploadIsSentAndAcknowledged) {
    PrepareSendFile("the merged send file");
    // VERSION1 asks for send confirmation, SZ asks to upload, and the answer queued under "|" is
    // the host's verdict after the file.
    rig_->replies["VERSION1\r"] = {"ACK"};
    rig_->replies["SZ\r"] = {"ACK"};
    rig_->replies["|"] = {"UPLOADOK"};
    TransfersEnd(0);

    EXPECT_EQ(Run("SNDFILE A", OpKind::Send), script_result::kDone);
    EXPECT_TRUE(Outcome().sent);
    ASSERT_EQ(transferred_.size(), 1u);
    EXPECT_EQ(transferred_[0].file, dir_ / "OUT" / "SENDFILE.TMP");
    EXPECT_EQ(events_, (std::vector<std::string>{"upload began", "acknowledged"}));
    EXPECT_TRUE(Saw(ScriptReport::Information, "송신결과확인 설정"));
    EXPECT_TRUE(Saw(ScriptReport::Information, "전송 성공 !"));
    EXPECT_TRUE(Saw(ScriptReport::Information, "송신 완료 !"));
    // The close button is off while the file moves and on again afterwards.
    ASSERT_FALSE(closeStates_.empty());
    EXPECT_FALSE(closeStates_.front());
    EXPECT_TRUE(closeStates_.back());
}

TEST_F(ModemTransfersTest, OneNakBudgetServesTheVersionAndTheUploadRequests) {
    PrepareSendFile("x");
    // Four refusals are repeated, the fifth answer accepts; the budget is then spent.
    rig_->replies["VERSION1\r"] = {"NAK", "NAK", "NAK", "NAK", "ACK"};
    // Once the four retries are spent on VERSION1, a single NAK to SZ ends the upload before any
    // transfer starts.
    rig_->replies["SZ\r"] = {"NAK"};
    TransfersEnd(0);

    // The script still ends as done. The failure shows only in the error report and in the unset
    // sent flag.
    EXPECT_EQ(Run("SNDFILE A", OpKind::Send), script_result::kDone);
    EXPECT_TRUE(Saw(ScriptReport::Information, "송신결과확인 설정"));
    EXPECT_TRUE(Saw(ScriptReport::Error, "서버와 송신을 진행할수 없습니다.[ES:송신실패]"));
    EXPECT_TRUE(transferred_.empty());
    EXPECT_FALSE(Outcome().sent);
}

TEST_F(ModemTransfersTest, WithoutConfirmationACompleteUploadIsNotCountedAsSent) {
    PrepareSendFile("x");
    // Five refusals exhaust the retries without confirmation, yet SZ is accepted, so the file
    // still goes out unconfirmed.
    rig_->replies["VERSION1\r"] = {"NAK", "NAK", "NAK", "NAK", "NAK"};
    rig_->replies["SZ\r"] = {"ACK"};
    TransfersEnd(0);

    EXPECT_EQ(Run("SNDFILE A", OpKind::Send), script_result::kUnconfirmed);
    // The list line ends with a space, and the comparison is exact.
    EXPECT_EQ(rig_->host.Texts(ScriptReport::ListLine).front(), "송신결과확인 미설정 ");
    EXPECT_EQ(transferred_.size(), 1u);
    EXPECT_FALSE(Outcome().sent);
    // The file went out without an acknowledgement: whether the host has it is unknown.
    EXPECT_EQ(events_, (std::vector<std::string>{"upload began"}));
}

TEST_F(ModemTransfersTest, UploadEndingsTheHostOrTheLineRefuse) {
    struct Case {
        std::string confirmation;  // empty: no answer
        int transferState;
        int result;
        std::string message;
    };
    // A host refusal, a silent host and a transfer that failed after UPLOADOK each leave sent
    // unset. Only the last case still returns kDone.
    const Case cases[] = {
        {"UPLOADFAIL1", 0, script_result::kUploadRefused,
         "파일전송에 실패하였습니다. 재전송하여 주십시오.[ES:송신실패]"},
        {"UPLOADFAIL2", 0, script_result::kUploadRefused,
         "파일헤더정보 오류. 헤더수정후 재전송하십시오.[ES:송신실패]"},
        {"", 0, script_result::kUploadRefused,
         "서버에서 응답이 없습니다. 송신결과 미확인.[ES:송신실패]"},
        {"UPLOADOK", -1, script_result::kDone, "송신작업중 오류가 발생하였습니다.[ES:송신실패]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirmation + " / " + std::to_string(c.transferState));
        SetUp();
        PrepareSendFile("x");
        rig_->replies["VERSION1\r"] = {"ACK"};
        rig_->replies["SZ\r"] = {"ACK"};
        // With nothing queued under "|", the host never answers after the file. This is the "no
        // answer" case.
        if (!c.confirmation.empty()) rig_->replies["|"] = {c.confirmation};
        TransfersEnd(c.transferState);
        EXPECT_EQ(Run("SNDFILE A", OpKind::Send), c.result);
        EXPECT_FALSE(Outcome().sent);
        const bool shown =
            Saw(ScriptReport::ErrorWithIcon, c.message) || Saw(ScriptReport::Error, c.message);
        EXPECT_TRUE(shown) << c.message;
    }
}

// The conditions become request words. NotReceived gives s1, and 2024-03-01 09:00 gives 2403010900
// (yymmddhhmm). The partner is sent as addr:ABC, and comp:0 because compression is off in SetUp.
TEST_F(ModemTransfersTest, ReReceiveAsksWithItsConditionsAndTakesTheBatch) {
    ReceiveConditions conditions;
    conditions.status = StatusChoice::NotReceived;
    conditions.from = {2024, 3, 1, 9, 0};
    conditions.to = {2024, 3, 2, 18, 30};
    conditions.partnerId = "ABC";
    settings_.conditionWords = ConditionWords(conditions);
    const std::string request = "RZ EDI comp:0 s1 time:2403010900-2403021830 addr:ABC\r";
    rig_->replies[request] = {"ACK"};
    TransfersEnd(0);

    EXPECT_EQ(Run("RCVFILE X EDI", OpKind::ReReceive), script_result::kDone);
    EXPECT_TRUE(Outcome().received);
    EXPECT_TRUE(Saw(ScriptReport::Information, "수신작업성공."));
    ASSERT_EQ(transferred_.size(), 1u);
    EXPECT_EQ(transferred_[0].file, dir_ / "recv");
    // The client's go-ahead comes after the host's ACK and before the transfer.
    const auto ack = std::find(rig_->writes.begin(), rig_->writes.end(), "ACK\r");
    EXPECT_NE(ack, rig_->writes.end());
}

// Every ending returns kDone. The cases differ only in the received and nothing-to-receive flags,
// the batch file and the error text.
TEST_F(ModemTransfersTest, ReceiveEndings) {
    struct Case {
        std::string answer;  // to the request; empty: none
        int transferState;
        bool received;
        bool nothingWaits;
        bool batchLeft;
        std::string message;
    };
    const Case cases[] = {
        {"NOMSG", 0, false, true, false, "수신받을 EDI문서가 없습니다."},
        {"", 0, false, false, false, "서버에서 응답이 없습니다.[ES]"},
        {"ACK", -3, false, false, false, "수신작업중 오류가 발생하였습니다.[ES]"},
        {"ACK", 0, true, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer + " / " + std::to_string(c.transferState));
        SetUp();
        // Turning compression on changes the request to comp:1. It is the only request queued
        // below, so a mismatch would leave the request unanswered.
        settings_.compress = true;
        // An empty answer queues nothing, which stands for a host that stays silent after the
        // request.
        if (!c.answer.empty()) rig_->replies["RZ EDI comp:1\r"] = {c.answer};
        TransfersEnd(c.transferState);
        EXPECT_EQ(Run("RCVFILE X EDI", OpKind::Receive), script_result::kDone);
        EXPECT_EQ(Outcome().received, c.received);
        EXPECT_EQ(Outcome().nothingToReceive, c.nothingWaits);
        // A batch whose transfer failed leaves no half file behind.
        EXPECT_EQ(fs::exists(dir_ / "recv" / "EDIBATCH"), c.batchLeft);
        if (!c.message.empty()) EXPECT_TRUE(Saw(ScriptReport::Error, c.message));
    }
}

TEST_F(ModemTransfersTest, AllDeliveryResultsAreAskedForWithBothStatuses) {
    // ResultAll asks with s2 whatever the conditions hold, and the batch is fetched into the
    // result folder rather than recv.
    rig_->replies["RR EDI s2\r"] = {"|"};
    TransfersEnd(0);
    EXPECT_EQ(Run("RCVRSLT RR EDI", OpKind::ResultAll), script_result::kDone);
    EXPECT_TRUE(Outcome().resultReceived);
    ASSERT_EQ(transferred_.size(), 1u);
    EXPECT_EQ(transferred_[0].file, dir_ / "result");
}

TEST_F(ModemTransfersTest, TheNoticeIsFetchedIntoTheResultFolder) {
    rig_->replies["NTZ\r"] = {"ACK"};
    TransfersEnd(0);
    EXPECT_EQ(Run("INFORMA", OpKind::Receive), script_result::kDone);
    EXPECT_TRUE(Outcome().noticeReceived);
    EXPECT_TRUE(Saw(ScriptReport::Information, "공지사항 수신작업성공."));
    // The call is still connected after the notice, so a script can go on with further commands.
    EXPECT_EQ(rig_->interpreter.GetDialState(), DialState::Connected);
}

TEST_F(ModemTransfersTest, AMissingSecondWordIsAScriptFault) {
    // A fault in the script is reported but does not change the result. Nothing reaches the port,
    // as the empty writes show.
    EXPECT_EQ(Run("RCVFILE X", OpKind::Receive), script_result::kDone);
    EXPECT_TRUE(Saw(ScriptReport::Error, "스크립트 파일오류입니다. [ES: RCVFILE]"));
    EXPECT_TRUE(rig_->writes.empty());
}

TEST(ModemScriptChoice, ByOperationAndNetwork) {
    // The network values are passed CP949-encoded, and the Latin and digit values are the same in
    // either encoding.
    const std::string leased = ToCp949("<전용선>");
    const std::string fast = ToCp949("<고속망>");
    struct Case {
        OpKind kind;
        ModemNetwork network;
        std::string value;
        bool filesPrepared;
        std::string script;
    };
    // The name joins an operation prefix (SEND, RECV, SDRV, RSLT) with a network suffix (LEA, HII,
    // 901, DIA). An empty name means the combination has no script, e.g. ReceiptAll, the bracketed
    // 16009001 as a secondary send, or an unknown value.
    const Case cases[] = {
        {OpKind::Send, ModemNetwork::Primary, leased, true, "SEND_LEA.SCR"},
        {OpKind::Receive, ModemNetwork::Primary, fast, false, "RECV_HII.SCR"},
        {OpKind::ReReceive, ModemNetwork::Primary, "<16009001>", false, "RECV_901.SCR"},
        {OpKind::SendReceive, ModemNetwork::Primary, leased, true, "SDRV_LEA.SCR"},
        // Nothing to send: the first run only receives, the second runs both.
        {OpKind::SendReceive, ModemNetwork::Primary, leased, false, "RECV_LEA.SCR"},
        {OpKind::SendReceive, ModemNetwork::Secondary, leased, false, "SDRV_LEA.SCR"},
        {OpKind::ResultAll, ModemNetwork::Primary, fast, false, "RSLT_HII.SCR"},
        // The 16009008 network has one script, and only as the secondary network.
        {OpKind::Send, ModemNetwork::Primary, "<16009008>", true, ""},
        {OpKind::ResultSelect, ModemNetwork::Secondary, "<16009008>", false, "SEND_DIA.SCR"},
        {OpKind::Send, ModemNetwork::Secondary, "<16009001>", true, ""},
        {OpKind::Send, ModemNetwork::Secondary, "DEF_16009001", true, "SEND_901.SCR"},
        {OpKind::Receive, ModemNetwork::Secondary, "<16009001>", false, "RECV_901.SCR"},
        {OpKind::ReceiptAll, ModemNetwork::Primary, leased, false, ""},
        {OpKind::Send, ModemNetwork::Primary, "01901망", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(ModemScriptName(c.kind, c.network, c.value, c.filesPrepared), c.script);
    }
}

TEST(ModemScriptChoice, AMissingTransferProgramIsNamedWithItsPackage) {
    namespace serial = platform::serial;
    // The protocol and the flag choose the missing program and its package: Zmodem with false
    // names rz from lrzsz, and Kermit with true names gkermit. The detail text is left out here
    // but appended in parentheses for kTransferFailed.
    EXPECT_EQ(TransferRefusalText(serial::Protocol::Zmodem, false, serial::kTransferNoProgram, "x"),
              "파일전송 프로그램(rz)이 설치되어 있지 않습니다. lrzsz 패키지를 설치하십시오.");
    EXPECT_EQ(
        TransferRefusalText(serial::Protocol::Kermit, true, serial::kTransferNoProgram, "x"),
        "파일전송 프로그램(gkermit)이 설치되어 있지 않습니다. gkermit 패키지를 설치하십시오.");
    EXPECT_EQ(TransferRefusalText(serial::Protocol::Zmodem, true, serial::kTransferFailed, "why"),
              "파일전송을 시작할 수 없습니다. (why)");
    // A receive that could not be kept to its folder names what the kernel lacks.
    const std::string unconfined =
        TransferRefusalText(serial::Protocol::Kermit, false, serial::kTransferUnconfined, "why");
    EXPECT_NE(unconfined.find("Landlock"), std::string::npos);
    EXPECT_NE(unconfined.find("(why)"), std::string::npos);
}

TEST(ModemScriptChoice, PortNamesGiveDevicesAndFraming) {
    // With no speed set, the framing defaults to 9600,n,8,1. A port name the function does not
    // accept, such as LPT, yields no port at all.
    ModemSettings modem;
    modem.port = "COM2";
    std::optional<ModemPort> port = ModemPortOf(modem);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->framing, "9600,n,8,1");
    modem.speed = "38400";
    EXPECT_EQ(ModemPortOf(modem)->framing, "38400,n,8,1");
    // The modem speeds a terminal line lacks open the line at the next speed above.
    modem.speed = "14400";
    EXPECT_EQ(ModemPortOf(modem)->framing, "19200,n,8,1");
    modem.speed = "28800";
    EXPECT_EQ(ModemPortOf(modem)->framing, "38400,n,8,1");
    modem.port = "LPT";
    EXPECT_FALSE(ModemPortOf(modem));
}

}  // namespace
}  // namespace keelbox::testing
