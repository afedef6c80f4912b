// The transfer flow and its window over a library of our own making: the fake exports record
// what the send folder held when they were called and drop the bank's answer into the
// receive folder, as the real library does after a session.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "client/edi/edi_window.h"
#include "client/edi/send_journal.h"
#include "client/settings/paths.h"
#include "client/transfer/grid_columns.h"
#include "tests/client/edi/edi_fixture.h"

namespace wardbank {
namespace {

using wbtest::Ap400Head;
using wbtest::Ap400Row;
using wbtest::Trailer;

// What the fake library does and saw.
struct FakeLibrary {
    int result = 1;
    int sendValue = 1, receiveValue = 1;
    std::string answer;  // written to the receive folder by a receive
    QString answerName = QStringLiteral("AP400");
    bool dropOnFailure = false;  // a failed receive still leaves what it split
    QString sendFolder, recvFolder;
    QStringList calls;        // in order: "send", "receive", "sendreceive", "rereceive"
    QByteArray sentDocument;  // the Ap3001 the send found
    int stage = 2;            // what LastSendStage says
};
FakeLibrary* g_fake = nullptr;

void TakeSend() {
    g_fake->sentDocument = wbtest::ReadAll(g_fake->sendFolder + "Ap3001");
}
void DropAnswer() {
    if (g_fake->answer.empty()) return;
    QFile f(g_fake->recvFolder + g_fake->answerName);
    if (f.open(QIODevice::WriteOnly)) f.write(g_fake->answer.data(), qint64(g_fake->answer.size()));
}
int FakeSend(const char*) {
    g_fake->calls << "send";
    TakeSend();
    return g_fake->result;
}
int FakeReceive(const char*) {
    g_fake->calls << "receive";
    DropAnswer();
    return g_fake->result;
}
int FakeReReceive(const char*) {
    g_fake->calls << "rereceive";
    DropAnswer();
    return g_fake->result;
}
int FakeLastSendStage() {
    return g_fake->stage;
}
int FakeSendReceive(const char*, int* send, int* receive) {
    g_fake->calls << "sendreceive";
    TakeSend();
    if (g_fake->receiveValue > 0 || g_fake->dropOnFailure) DropAnswer();
    *send = g_fake->sendValue;
    *receive = g_fake->receiveValue;
    return g_fake->result;
}

class EdiTransferTest : public wbtest::EdiFixture {
protected:
    void SetUp() override {
        EdiFixture::SetUp();
        fake_.sendFolder = send_;
        fake_.recvFolder = recv_;
        g_fake = &fake_;
        KeelboxApi api;
        api.Send = &FakeSend;
        api.Receive = &FakeReceive;
        api.ReReceive = &FakeReReceive;
        api.SendReceive = &FakeSendReceive;
        api.LastSendStage = &FakeLastSendStage;
        calls_.emplace(api, QStringLiteral("Riv32..test"));
        paths_ = InitPaths(folder_);
        paths_.SendFolder = send_;
        paths_.RecvFolder = recv_;
    }
    void TearDown() override { g_fake = nullptr; }

    EdiTransfer Flow(int mode, bool faultMode = false) {
        return EdiTransfer(Context(), &*calls_, paths_, QStringLiteral("APT0001"), faultMode, mode);
    }
    // Two ready batches of the institution, three rows at 2026-12-13 and one at 2026-12-14.
    void ReadyBatches() {
        first_ = AddBatch(1, "2026-12-13", {{"35", 10000}, {"11", 20000}, {"35", 30000}});
        second_ = AddBatch(1, "2026-12-14", {{"35", 5000}});
    }
    // The bank's answer: the first batch's rows 1 and 3 transferred, row 2 refused.
    std::string AnswerForFirst() {
        return Ap400Head("APT0001", "20261213", first_) +
               Ap400Row("", "", "101", "101", "35", 10000, "Y", "0000") +
               Ap400Row("", "", "101", "102", "11", 20000, "N", "0012") +
               Ap400Row("", "", "101", "103", "35", 30000, "Y", "0000") + Trailer();
    }
    QString States() {
        // The rows' states batch by batch, put together here alike on both engines.
        QStringList rows;
        QString batch;
        QSqlQuery q(dm_.Database());
        q.exec("SELECT AptID, State FROM Apt2 ORDER BY AptID, Apt2ID");
        while (q.next()) {
            if (q.value(0).toString() != batch) rows << QString();
            batch = q.value(0).toString();
            rows.back() += q.value(1).toString();
        }
        return Column("SELECT AptID||':'||State FROM Apt1 ORDER BY AptID").join(' ') + " / " +
               rows.join(' ');
    }
    QString FirstTotals() {
        return Scalar(QStringLiteral("SELECT E1TotNo||'|'||E1JunNo||'|'||E1SucNo FROM Apt1 WHERE "
                                     "AptID = %1")
                          .arg(first_))
            .toString();
    }

    FakeLibrary fake_;
    std::optional<EdiCalls> calls_;
    TPaths paths_;
    int first_ = 0, second_ = 0;
};

// The send window holds the batches it shows for this desk; closed without sending, it lets
// them go, so the other desks may change them again.
TEST_F(EdiTransferTest, BatchesShownForASendAreHeldUntilTheWindowCloses) {
    ReadyBatches();
    {
        EdiTransfer flow = Flow(kModeSend);
        flow.Activate();
        ASSERT_EQ(flow.Lines().size(), 2u);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SendClaim").toInt(), 2);
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SendClaim").toInt(), 0);
    EXPECT_TRUE(fake_.calls.isEmpty());
}

TEST_F(EdiTransferTest, SendReceiveMarksTheSentBatchesAndAppliesTheAnswer) {
    ReadyBatches();
    fake_.answer = AnswerForFirst();
    EdiTransfer flow = Flow(kModeSendReceive);
    flow.Activate();
    ASSERT_TRUE(flow.Buttons().sendVisible && flow.Buttons().sendEnabled);
    EXPECT_EQ(flow.Status(), QStringLiteral("\"송수신\" 버튼을 누르세요."));
    EXPECT_EQ(flow.Lines().size(), 2u);
    EXPECT_TRUE(fake_.calls.isEmpty());  // nothing leaves before the button is pressed

    flow.PressSend();
    EXPECT_EQ(fake_.calls, QStringList({"sendreceive"}));
    EXPECT_TRUE(fake_.sentDocument.startsWith("<<NEHEAD>>") &&
                fake_.sentDocument.contains("APT0001"))
        << fake_.sentDocument.left(40).toStdString();
    EXPECT_TRUE(flow.SendSucceeded() && flow.ReceiveSucceeded() && flow.Finished());
    EXPECT_FALSE(flow.ApplyFailed());
    // The first batch is answered and done; the second waits for its answer as sent.
    EXPECT_EQ(States(), QStringLiteral("%1:3 %2:2 / 333 2").arg(first_).arg(second_));
    EXPECT_EQ(FirstTotals(), "3|2|0");
    EXPECT_EQ(Column(QStringLiteral("SELECT IcheYebu||ResultID FROM Apt2 WHERE AptID = %1 ORDER "
                                    "BY DataNo")
                         .arg(first_)),
              QStringList({"Y0000", "N0012", "Y0000"}));
    EXPECT_EQ(flow.Status(), QStringLiteral("수신된 자료의 처리가 완료되었습니다."));
    EXPECT_EQ(flow.Title(), QStringLiteral("수신 자료 내역 : "));
    // Two send lines and one receive line are logged, each with the mode's caption.
    EXPECT_EQ(log_.filter(QStringLiteral("송수신, 푸른마을관리사무소, 아파트뱅킹, ")).size(), 3)
        << log_.join('\n').toStdString();
}

TEST_F(EdiTransferTest, AFailedSendLeavesTheBatchesReadyWhileTheReceiveIsApplied) {
    ReadyBatches();
    Exec(QStringLiteral("UPDATE Apt1 SET State = 2 WHERE AptID = %1").arg(first_));
    Exec(QStringLiteral("UPDATE Apt2 SET State = 2 WHERE AptID = %1").arg(first_));
    // Only the second batch is ready now; the first was sent earlier and is answered now.
    fake_.answer = AnswerForFirst();
    fake_.sendValue = -2013;
    fake_.stage = 0;  // nothing left the machine: the batch stays ready, not unclear
    EdiTransfer flow = Flow(kModeSendReceive);
    flow.Activate();
    flow.PressSend();
    EXPECT_FALSE(flow.SendSucceeded());
    EXPECT_TRUE(flow.ReceiveSucceeded());
    EXPECT_EQ(States(), QStringLiteral("%1:3 %2:1 / 333 1").arg(first_).arg(second_));
    EXPECT_EQ(FirstTotals(), "3|2|0");

    // A send value of 0 counts as sent, as every value from 0 up does.
    fake_.answer.clear();
    fake_.sendValue = 0;
    EdiTransfer again = Flow(kModeSendReceive);
    again.Activate();
    again.PressSend();
    EXPECT_EQ(fake_.calls, QStringList({"sendreceive", "sendreceive"}));
    EXPECT_TRUE(again.SendSucceeded());
    EXPECT_EQ(States(), QStringLiteral("%1:3 %2:2 / 333 2").arg(first_).arg(second_));
}

TEST_F(EdiTransferTest, DocumentsLeftByAnEarlierRunStayApartFromThisRunsLines) {
    ReadyBatches();
    Exec(QStringLiteral("UPDATE Apt1 SET State = 2 WHERE AptID = %1").arg(first_));
    Exec(QStringLiteral("UPDATE Apt2 SET State = 2 WHERE AptID = %1").arg(first_));
    // Left in the receive folder by a run that ended before applying them: the answer for the
    // first batch and a bank-made document.
    WriteDocument("AP400", AnswerForFirst());
    EdiTransfer flow = Flow(kModeSendReceive);
    std::vector<TBankMadeSummary> summaries;
    flow.showSummary = [&summaries](const TBankMadeSummary& s) { summaries.push_back(s); };
    flow.Activate();
    ASSERT_EQ(flow.Lines().size(), 1u);  // the send list holds the one batch to send
    flow.PressSend();
    EXPECT_TRUE(flow.SendSucceeded());
    // The earlier answer was applied before the send, once, and is shown marked.
    EXPECT_EQ(FirstTotals(), "3|2|0");
    ASSERT_EQ(flow.EarlierLines().size(), 1u);
    EXPECT_TRUE(flow.EarlierLines()[0].receivedEarlier);
    EXPECT_TRUE(EdiCells(flow.ShownLines().back()).institution.startsWith(EarlierMark()));
    const QStringList earlier = log_.filter(EarlierMark());
    EXPECT_EQ(earlier.size(), 1) << log_.join('\n').toStdString();
    // The send line is logged once, after the send, without the mark.
    EXPECT_EQ(
        log_.filter(QStringLiteral("송수신, 푸른마을관리사무소, 아파트뱅킹, AP300, 1")).size(), 1)
        << log_.join('\n').toStdString();
    EXPECT_TRUE(summaries.empty());

    // A bank-made document left behind gets its summary too.
    Exec("UPDATE UserCode SET APIN = 'AP400'");
    WriteDocument("AP200",
                  wbtest::Record({{0, "11"}, {2, "APT0001"}, {16, "351"}, {38, "20261220"}}) +
                      wbtest::Record({{0, "22"}, {2, "00001"}, {7, "35"}, {79, "0001000"}}) +
                      wbtest::Record({{0, "33"}, {9, "0000001"}, {16, "1000"}}));
    EdiTransfer receive = Flow(kModeReceive);
    receive.showSummary = [&summaries](const TBankMadeSummary& s) { summaries.push_back(s); };
    receive.Activate();
    ASSERT_FALSE(summaries.empty());
    EXPECT_EQ(summaries.front().rows, 1);
}

TEST_F(EdiTransferTest, AnAnswerThatCannotBeReadIsAFailureAndStaysWhereItIs) {
    // The library could not split what it received: the batch waits unsplit.
    fake_.answer = "<<NEHEAD>>1N0000000099          NRB0000   ../x  001APT0001   ";
    fake_.answerName = QStringLiteral("EDIBATCH");
    EdiTransfer flow = Flow(kModeReceive);
    flow.Activate();
    EXPECT_TRUE(flow.ApplyFailed());
    EXPECT_TRUE(flow.StatusIsError());
    EXPECT_EQ(Files(recv_), QStringList({"EDIBATCH"}));
    EXPECT_FALSE(QDir(recv_ + "Applied").exists() &&
                 !QDir(recv_ + "Applied").entryList(QDir::Files).isEmpty());
    const std::vector<QString> told = messages_.Texts();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), UnreadableAnswerMessage("EDIBATCH", recv_));

    // The next run leaves the unsplit batch for the library, which splits it first; a file
    // that is no document at all is kept aside so the receive cannot write over it.
    fake_.answer.clear();
    WriteDocument("STRAY", "not a document");
    EdiTransfer again = Flow(kModeReceive);
    again.Activate();
    EXPECT_EQ(Files(recv_), QStringList({"EDIBATCH"}));
    EXPECT_EQ(QDir(recv_ + "Unapplied").entryList(QDir::Files).size(), 1);
}

TEST_F(EdiTransferTest, AReceivedBatchThatCouldNotBeSplitIsKeptWholeAndAFailure) {
    ReadyBatches();
    Exec(QStringLiteral("UPDATE Apt1 SET State = 2 WHERE AptID = %1").arg(first_));
    Exec(QStringLiteral("UPDATE Apt2 SET State = 2 WHERE AptID = %1").arg(first_));
    // The library split one document and then met a broken header: it says -10.
    fake_.answer = AnswerForFirst();
    fake_.dropOnFailure = true;
    for (int mode : {int(kModeReceive), int(kModeSendReceive)}) {
        SCOPED_TRACE(mode);
        QDir(recv_).removeRecursively();
        QDir().mkpath(recv_);
        fake_.result = mode == kModeReceive ? -10 : 1;
        fake_.receiveValue = -10;
        EdiTransfer flow = Flow(mode);
        flow.Activate();
        if (mode == kModeSendReceive) flow.PressSend();
        EXPECT_TRUE(flow.ApplyFailed());
        EXPECT_TRUE(flow.StatusIsError());
        EXPECT_EQ(flow.Status(), QStringLiteral("수신 자료 처리중 오류 발생"));
        // Nothing applied: the first batch is still sent and its rows unanswered.
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT State FROM Apt1 WHERE AptID = %1").arg(first_)).toInt(),
            2);
        EXPECT_EQ(
            Column(
                QStringLiteral("SELECT DISTINCT IcheYebu FROM Apt2 WHERE AptID = %1").arg(first_)),
            QStringList({"Z"}));
        EXPECT_TRUE(Files(recv_).contains("AP400"));
        EXPECT_FALSE(QDir(recv_ + "Applied").exists() &&
                     !QDir(recv_ + "Applied").entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(messages_.Texts().back().startsWith(
            QStringLiteral("은행에서 받은 자료를 읽을 수 없어")));
    }
    // A batch the library could not write out waits whole: the clerk reads that it was not
    // stored and that the next run takes it first.
    QDir(recv_).removeRecursively();
    QDir().mkpath(recv_);
    fake_.result = -10;
    fake_.answerName = QStringLiteral("EDIBATCH");
    EdiTransfer full = Flow(kModeReceive);
    full.Activate();
    EXPECT_TRUE(full.ApplyFailed());
    EXPECT_EQ(messages_.Texts().back(), UnstoredAnswerMessage(recv_));
    EXPECT_EQ(Files(recv_), QStringList({"EDIBATCH"}));
}

TEST_F(EdiTransferTest, ABuildErrorInSendReceiveModeAsksWhetherToReceiveOnly) {
    ReadyBatches();
    Exec(QStringLiteral("UPDATE Apt2 SET IcheMoney = -1 WHERE AptID = %1").arg(second_));
    messages_.answers = {Answer::Yes};
    EdiTransfer flow = Flow(kModeSendReceive);
    flow.Activate();
    EXPECT_TRUE(flow.BuildFailed());
    const std::vector<QString> told = messages_.Texts();
    EXPECT_TRUE(
        std::find(told.begin(), told.end(),
                  QStringLiteral("송신할 자료가 없습니다.\r\r수신 처리만 진행하시겠습니까 ?")) !=
        told.end());
    EXPECT_EQ(fake_.calls, QStringList({"receive"}));
}

TEST_F(EdiTransferTest, SendAloneFailingShowsTheLibrarysWordsAndMarksNothing) {
    ReadyBatches();
    fake_.result = -2013;
    EdiTransfer flow = Flow(kModeSend);
    flow.Activate();
    flow.PressSend();
    EXPECT_EQ(fake_.calls, QStringList({"send"}));
    EXPECT_FALSE(flow.SendSucceeded());
    EXPECT_TRUE(flow.StatusIsError());
    EXPECT_EQ(flow.Status(), calls_->LastResultMessage());
    EXPECT_EQ(States(), QStringLiteral("%1:1 %2:1 / 111 1").arg(first_).arg(second_));
}

TEST_F(EdiTransferTest, MarkingSentIsAllOrNothingOverBothTables) {
    ReadyBatches();
    FailWhen("UPDATE", "Apt2", QStringLiteral("NEW.State = 2 AND NEW.AptID = %1").arg(second_));
    EdiTransfer flow = Flow(kModeSend);
    flow.Activate();
    flow.PressSend();
    EXPECT_FALSE(flow.SendSucceeded());
    EXPECT_EQ(flow.Status(), QStringLiteral("\"Apt2\"의 송신 상태 기록 실패."));
    EXPECT_EQ(States(), QStringLiteral("%1:1 %2:1 / 111 1").arg(first_).arg(second_));
    EXPECT_FALSE(log_.filter(QStringLiteral("[에러] \"Apt2\"의 송신 상태 기록 실패.")).isEmpty());
}

TEST_F(EdiTransferTest, AFullDiskAfterTheSendIsToldInKoreanAndTheBatchesAreUnclearAtOnce) {
    ReadyBatches();
    FailWhen("UPDATE", "Apt1", "NEW.State = 2", "database or disk is full");
    EdiTransfer flow = Flow(kModeSend);
    flow.Activate();
    flow.PressSend();
    EXPECT_FALSE(flow.SendSucceeded());
    EXPECT_TRUE(flow.SendUnclear());
    const std::vector<QString> told = messages_.Texts();
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(told[told.size() - 2].contains(QStringLiteral("디스크에 빈 공간이 없어")))
        << told[told.size() - 2].toStdString();
    EXPECT_EQ(told.back(), UnclearSendMessage({first_, second_}));
    // Final now: no entry of this run is left "sending" for the next start to find.
    EXPECT_EQ(SendJournal(dm_).OpenEntries().size(), 2u);
    for (const TJournalEntry& e : SendJournal(dm_).OpenEntries())
        EXPECT_EQ(e.state, TJournalState::Unclear);
}

TEST_F(EdiTransferTest, NothingToSendAsksWhetherToReceiveOnly) {
    struct Case {
        Answer answer;
        QStringList calls;
    };
    for (const Case& c : {Case{Answer::No, {}}, Case{Answer::Yes, {"receive"}}}) {
        fake_.calls.clear();
        messages_.boxes.clear();
        messages_.answers = {c.answer};
        EdiTransfer flow = Flow(kModeSendReceive);
        flow.Activate();
        EXPECT_EQ(messages_.Texts(),
                  std::vector<QString>{
                      QStringLiteral("송신할 자료가 없습니다.\r\r수신 처리만 진행하시겠습니까 ?")});
        EXPECT_EQ(fake_.calls, c.calls);
        EXPECT_TRUE(flow.Finished());
        EXPECT_TRUE(flow.Buttons().exitEnabled);
    }
    EXPECT_FALSE(QFile::exists(send_ + "Ap3001"));
}

TEST_F(EdiTransferTest, FaultModeWorksWithoutTheNetwork) {
    const QString question = QStringLiteral(
        "이 프로그램은 장애처리용으로 실행되었습니다.\r\rEDI 망에 접속하지 않고 처리를 "
        "진행하시겠습니까?\r");
    // Send: the document stays in the send folder and the batches count as sent.
    ReadyBatches();
    messages_.answers = {Answer::Yes};
    EdiTransfer send = Flow(kModeSend, true);
    send.Activate();
    send.PressSend();
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{question});
    EXPECT_TRUE(fake_.calls.isEmpty());
    EXPECT_TRUE(send.SendSucceeded());
    EXPECT_TRUE(QFile::exists(send_ + "Ap3001"));
    EXPECT_EQ(States(), QStringLiteral("%1:2 %2:2 / 222 2").arg(first_).arg(second_));

    // Receive: what already lies in the receive folder is applied.
    WriteDocument("AP400", AnswerForFirst());
    messages_.answers = {Answer::Yes};
    EdiTransfer receive = Flow(kModeReceive, true);
    receive.Activate();
    EXPECT_TRUE(fake_.calls.isEmpty());
    EXPECT_TRUE(receive.ReceiveSucceeded());
    EXPECT_EQ(FirstTotals(), "3|2|0");

    // With nothing there it says so.
    messages_.answers = {Answer::Yes};
    EdiTransfer empty = Flow(kModeReceive, true);
    empty.Activate();
    EXPECT_EQ(empty.Status(), QStringLiteral("수신 처리할 파일이 없습니다."));
    EXPECT_TRUE(empty.StatusIsError());

    // Answered No, the library is called after all. The document left in the receive folder
    // is the one applied above: it is recognised and put aside without being applied again.
    WriteDocument("AP400", AnswerForFirst());
    fake_.answer.clear();
    fake_.result = 0;
    messages_.answers = {Answer::No};
    EdiTransfer online = Flow(kModeReceive, true);
    online.Activate();
    EXPECT_EQ(fake_.calls, QStringList({"receive"}));
    EXPECT_FALSE(online.ReceiveSucceeded());
    EXPECT_EQ(online.Status(), QStringLiteral("수신 처리할 파일이 없습니다."));
    EXPECT_TRUE(Files(recv_).isEmpty());
    EXPECT_EQ(QDir(recv_ + "Applied").entryList(QDir::Files).size(), 2);
    EXPECT_EQ(messages_.Texts().back(), AlreadyAppliedMessage("AP400"));
    EXPECT_EQ(FirstTotals(), "3|2|0");
}

TEST_F(EdiTransferTest, TheWindowRunsModeOneToTheEnd) {
    ReadyBatches();
    fake_.answer = AnswerForFirst();
    TfmEdi window(Context(), &*calls_, paths_, QStringLiteral("APT0001"), false, kModeSendReceive);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window) || window.isVisible());
    QTRY_VERIFY(window.SendButton()->isVisible() && window.SendButton()->isEnabled());
    EXPECT_EQ(window.SendButton()->text(), QStringLiteral(" 송수신"));
    EXPECT_EQ(window.Grid()->rowCount(), 2);
    EXPECT_EQ(window.MsgLabel()->text(), QStringLiteral("\"송수신\" 버튼을 누르세요."));

    QTest::mouseClick(window.SendButton(), Qt::LeftButton);
    QTRY_VERIFY(window.ExitButton()->isEnabled());
    EXPECT_FALSE(window.SendButton()->isVisible());
    EXPECT_EQ(window.TitleLabel()->text(), QStringLiteral("수신 자료 내역 : "));
    ASSERT_EQ(window.Grid()->rowCount(), 1);
    EXPECT_EQ(window.Grid()->item(0, 3)->text(), QStringLiteral("3"));
    EXPECT_EQ(window.MsgLabel()->text(), QStringLiteral("수신된 자료의 처리가 완료되었습니다."));
    EXPECT_EQ(FirstTotals(), "3|2|0");
    QTest::mouseClick(window.ExitButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

// The grid of the lines to send does not scroll: its counts and amounts show whole within the
// window, the institution's long name gives up its end and shows whole as tool tip, and an
// amount dragged narrower gives up its first digits.
TEST_F(EdiTransferTest, TheGridShowsCountsAndAmountsWhole) {
    const QString longName = QStringLiteral("푸른마을아파트입주자대표회의관리사무소");
    Exec(QStringLiteral("UPDATE UserCode SET Name = '%1'").arg(longName));
    AddBatch(1, "2026-12-13", {{"35", 426000}});
    // A row carries at most 9,999,999: 12,345,678,901 takes 1,235 rows.
    const int large = AddBatch(1, "2026-12-14", {{"35", 5680135}});
    Exec(QStringLiteral("INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, "
                        "State, Dong, Ho) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                        "FROM n WHERE i < 1234) SELECT %1, '35', '123-45-678901', '2026-12-14', "
                        "9999999, 'Z', 1, '101', i FROM n")
             .arg(large));
    TfmEdi window(Context(), &*calls_, paths_, QStringLiteral("APT0001"), false, kModeSendReceive);
    window.show();
    QTRY_VERIFY(window.SendButton()->isVisible() && window.SendButton()->isEnabled());
    ASSERT_TRUE(window.SendButton()->isEnabled()) << window.MsgLabel()->text().toStdString();
    const QTableWidget* grid = window.Grid();
    ASSERT_EQ(grid->rowCount(), 2);
    constexpr int kName = 0, kCount = 3, kAmount = 4;
    QStringList shown;
    for (int row = 0; row < 2; ++row) {
        for (int column : {kCount, kAmount}) {
            EXPECT_EQ(ShownCellText(grid, row, column).toStdString(),
                      grid->item(row, column)->text().toStdString());
            shown << ShownCellText(grid, row, column);
        }
        const QString name = ShownCellText(grid, row, kName);
        EXPECT_TRUE(name.endsWith(QStringLiteral("…"))) << name.toStdString();
        EXPECT_TRUE(longName.startsWith(name.chopped(1))) << name.toStdString();
        EXPECT_EQ(CellToolTip(grid, row, kName).toStdString(), longName.toStdString());
    }
    EXPECT_EQ(shown.join(" | ").toStdString(), "1 | ₩426,000 | 1,235 | ₩12,345,678,901");

    window.Grid()->horizontalHeader()->resizeSection(kAmount, NeededColumnWidth(grid, kAmount) / 2);
    const QString cut = ShownCellText(grid, 1, kAmount);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("…"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("901"))) << cut.toStdString();
    EXPECT_EQ(CellToolTip(grid, 1, kAmount), QStringLiteral("₩12,345,678,901"));
}

// The send journal: a send whose upload began but was never acknowledged leaves its batches
// out of every later send until the user says whether the bank got them.
TEST_F(EdiTransferTest, AnUnclearSendIsNeverSentAgainUntilResolved) {
    ReadyBatches();
    fake_.result = -1;
    fake_.stage = 1;
    EdiTransfer broken = Flow(kModeSend);
    broken.Activate();
    broken.PressSend();
    EXPECT_TRUE(broken.SendUnclear());
    EXPECT_EQ(messages_.Texts().back(), UnclearSendMessage({first_, second_}));
    EXPECT_EQ(States(), QStringLiteral("%1:1 %2:1 / 111 1").arg(first_).arg(second_));
    SendJournal journal(dm_);
    EXPECT_EQ(journal.OpenBatches(), std::vector<int>({first_, second_}));

    // The next send leaves both out and says so; nothing is left to send.
    fake_.calls.clear();
    fake_.result = 1;
    EdiTransfer next = Flow(kModeSend);
    next.Activate();
    EXPECT_EQ(next.LeftOut(), std::vector<int>({first_, second_}));
    EXPECT_EQ(messages_.Texts().back(), OpenBatchesLeftOutMessage({first_, second_}));
    EXPECT_EQ(next.Status(), QStringLiteral("송신할 자료가 없습니다."));
    EXPECT_TRUE(fake_.calls.isEmpty());

    // The user checked: the first reached the bank, the second did not.
    QString error;
    ASSERT_TRUE(journal.Resolve(first_, true, QDateTime::currentDateTime(), &error))
        << error.toStdString();
    ASSERT_TRUE(journal.Resolve(second_, false, QDateTime::currentDateTime(), &error));
    EXPECT_FALSE(journal.Resolve(second_, true, QDateTime::currentDateTime(), &error));
    EXPECT_EQ(States(), QStringLiteral("%1:2 %2:1 / 222 1").arg(first_).arg(second_));
    EdiTransfer resend = Flow(kModeSend);
    resend.Activate();
    ASSERT_EQ(resend.Lines().size(), 1u);
    resend.PressSend();
    EXPECT_TRUE(resend.SendSucceeded());
    EXPECT_EQ(States(), QStringLiteral("%1:2 %2:2 / 222 2").arg(first_).arg(second_));
    EXPECT_TRUE(journal.OpenBatches().empty());
}

TEST_F(EdiTransferTest, WhetherAFailedSendMayHaveReachedTheHost) {
    struct Case {
        std::optional<int> stage;  // nothing: a library that cannot say
        bool unclear;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{std::nullopt, true}}) {
        Exec("DELETE FROM Apt2");
        Exec("DELETE FROM Apt1");
        ASSERT_TRUE(SendJournal(dm_).Ready());
        Exec("DELETE FROM SendJournal");
        ReadyBatches();
        KeelboxApi api;
        api.Send = &FakeSend;
        if (c.stage) api.LastSendStage = &FakeLastSendStage;
        EdiCalls calls(api, QStringLiteral("Riv32..test"));
        fake_.result = -2013;
        fake_.stage = c.stage.value_or(2);
        EdiTransfer flow(Context(), &calls, paths_, QStringLiteral("APT0001"), false, kModeSend);
        flow.Activate();
        flow.PressSend();
        EXPECT_EQ(flow.SendUnclear(), c.unclear);
        EXPECT_EQ(SendJournal(dm_).OpenBatches().empty(), !c.unclear);
        EXPECT_EQ(Column("SELECT State FROM SendJournal ORDER BY Id DESC LIMIT 1"),
                  QStringList({c.unclear ? "unclear" : "failed"}));
    }
}

TEST_F(EdiTransferTest, ARunEndedBeforeItsEntryClosedIsUnclearAtTheNextStart) {
    ReadyBatches();
    SendJournal journal(dm_);
    QString error;
    ASSERT_TRUE(journal.Begin({first_}, "digest", QDateTime::currentDateTime(), &error));
    EXPECT_EQ(RecoverInterruptedSends(dm_, messages_), std::vector<int>({first_}));
    EXPECT_EQ(messages_.Texts().back(), InterruptedSendMessage({first_}));
    ASSERT_EQ(journal.OpenEntries().size(), 1u);
    EXPECT_EQ(journal.OpenEntries()[0].state, TJournalState::Unclear);
    // Told once: the next start has nothing to recover.
    messages_.boxes.clear();
    EXPECT_TRUE(RecoverInterruptedSends(dm_, messages_).empty());
    EXPECT_TRUE(messages_.boxes.empty());
}

}  // namespace
}  // namespace wardbank
