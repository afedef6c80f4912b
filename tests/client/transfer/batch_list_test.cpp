/*
 * Drives BatchList, the list of Apt1 transfer batches with their Apt2 rows. Through it a batch
 * header is edited, holds are toggled, batches are deleted, copied whole or by failed rows, made
 * from GroupAp1/GroupAp2 groups, searched and sorted. BatchListTest builds one list lazily and
 * keeps it until list_ is reset. A test that changes the database after the list is open therefore
 * calls Reload or resets list_. Results are read back by SQL and from the recorded boxes, the wait
 * display and the log. FailWhen makes one statement fail so that a rollback can be seen.
 */
#include "client/transfer/batch_list.h"

#include <gtest/gtest.h>

#include "tests/client/transfer/transfer_fixture.h"

namespace wardbank {
namespace {

using Texts = std::vector<QString>;

class BatchListTest : public wbtest::TransferFixture {
protected:
    // Made and opened only on first use. Later calls return the same list, which does not see
    // later database changes until Reload or a reset.
    BatchList& List() {
        if (!list_) {
            list_ = std::make_unique<BatchList>(Context());
            list_->Open();
        }
        return *list_;
    }
    int StateOf(int aptId) {
        return Scalar(QStringLiteral("SELECT State FROM Apt1 WHERE AptID = %1").arg(aptId)).toInt();
    }
    // The states of a batch's rows in insertion order, as text.
    QStringList RowStates(int aptId) {
        return Column(
            QStringLiteral("SELECT State FROM Apt2 WHERE AptID = %1 ORDER BY Apt2ID").arg(aptId));
    }
    std::unique_ptr<BatchList> list_;
};

TEST_F(BatchListTest, SaveAcceptsTodayUpToTwentyDaysAhead) {
    const int id = AddBatch(1, "2026-12-13", {{"11", 1000}});
    struct Case {
        QDate date;
        const char* message;  // empty: saved
    } cases[] = {
        {QDate(2026, 12, 11), "이체일자가 현재일자 보다 이전일자 입니다."},
        {QDate(2026, 12, 12), ""},
        {QDate(2027, 1, 1), ""},  // today + 20
        {QDate(2027, 1, 2), "이체일자는 현재일자 부터 20일 이내의 일자를 입력하세요."},
    };
    // The cases put today on the second date. The day before is refused, today and today + 20 are
    // saved, and today + 21 is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        messages_.boxes.clear();
        BatchList& list = List();
        list.Edit();
        ASSERT_TRUE(list.Editing());
        list.SetPendingHeader(c.date, QStringLiteral("관리비"));
        const bool saved = list.Save();
        if (*c.message) {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(list.Editing());
            // A refused date keeps the editor open and asks for focus on the date editor.
            EXPECT_TRUE(list.DateNeedsFocus());
            EXPECT_EQ(messages_.Texts(), Texts{QString::fromUtf8(c.message)});
            list.Cancel();
        } else {
            EXPECT_TRUE(saved);
            EXPECT_FALSE(list.Editing());
            // Saving writes the one chosen date into both IcheDate and IcheEDate.
            EXPECT_EQ(Scalar(QStringLiteral("SELECT IcheDate || '/' || IcheEDate FROM Apt1 "
                                            "WHERE AptID = %1")
                                 .arg(id))
                          .toString(),
                      c.date.toString(Qt::ISODate) + "/" + c.date.toString(Qt::ISODate));
        }
    }
}

TEST_F(BatchListTest, NewDateReachesOnlyRowsNotProcessedNormally) {
    const int id = AddBatch(1, "2026-12-13", {{"11", 1000}, {"12", 2000}, {"13", 3000}});
    // Row 2 finished normally with 0000 and keeps its date. Row 3 failed with 0001 and row 1 has
    // no result, so both take the new date.
    Exec(QStringLiteral("UPDATE Apt2 SET ResultID = '0000' WHERE DataNo = 2"));
    Exec(QStringLiteral("UPDATE Apt2 SET ResultID = '0001' WHERE DataNo = 3"));
    Exec(QStringLiteral("UPDATE Apt1 SET MoBankNo = 'old'"));
    BatchList& list = List();
    list.Edit();
    list.SetPendingHeader(QDate(2026, 12, 20), QStringLiteral("연말 관리비"));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Column(QStringLiteral("SELECT IcheDate FROM Apt2 ORDER BY DataNo")),
              QStringList({"2026-12-20", "2026-12-13", "2026-12-20"}));
    // Save also replaces the 'old' MoBankNo with 351-22-0012345 and stores the new remark in Bigo.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT MoBankNo || '|' || Bigo FROM Apt1 WHERE AptID = %1").arg(id))
            .toString(),
        QStringLiteral("351-22-0012345|연말 관리비"));
}

TEST_F(BatchListTest, EditIsRefusedWithoutInstitutionAndAfterSending) {
    AddBatch(2, "2026-12-13", {{"11", 1000}});
    BatchList& list = List();
    EXPECT_FALSE(list.Buttons().edit);  // a sent batch: the button is off
    Exec("UPDATE Apt1 SET State = 1");
    // Reload picks up the new state. Then the UserCode rows are removed, so there is no
    // institution code.
    list.Reload();
    Exec("DELETE FROM UserCode");
    list.Edit();
    // Edit refuses and tells the user to register the institution code in the settings first.
    EXPECT_FALSE(list.Editing());
    EXPECT_EQ(
        messages_.Texts(),
        Texts{QStringLiteral("환경설정의 이용자설정에서 기관코드을 등록하신 후 작업하십시오.")});
}

TEST_F(BatchListTest, EnableRulesOfBrowseEditAndSearch) {
    BatchList& list = List();
    TBatchListButtons b = list.Buttons();  // empty list
    EXPECT_TRUE(b.grid && b.group && b.close);
    EXPECT_FALSE(b.edit || b.del || b.detail || b.search || b.sort || b.results || b.print ||
                 b.save || b.cancel || b.listPrint || b.headerEditors);
    AddBatch(1, "2026-12-13", {{"11", 1000}});
    list.Reload();
    b = list.Buttons();
    EXPECT_TRUE(b.edit && b.del && b.detail && b.search && b.sort && b.results && b.listPrint);
    list.Edit();
    b = list.Buttons();
    // While editing, only save, cancel, detail and the header editors stay on. Moving through the
    // grid, groups, editing, deleting, searching and closing are off.
    EXPECT_TRUE(b.save && b.cancel && b.detail && b.headerEditors);
    EXPECT_FALSE(b.grid || b.group || b.edit || b.del || b.search || b.close);
    list.Cancel();
    // An open search window turns off the row actions, the group menu and close.
    list.SetSearchWindowOpen(true);
    b = list.Buttons();
    EXPECT_FALSE(b.edit || b.del || b.detail || b.search || b.sort || b.results || b.print ||
                 b.group || b.close);
}

TEST_F(BatchListTest, DoubleClickHoldsAndReleasesOnlyReadyAndHeldBatches) {
    struct Case {
        int state;
        const char* question;  // empty: nothing asked
        int after;
    } cases[] = {
        {-1, "", -1},
        {0, "\"송신불가\"를 \"송신대기\"로 변환하시겠습니까?", 1},
        {1, "\"송신대기\"를 \"송신불가\"로 변환하시겠습니까?", 0},
        {2, "", 2},
        {3, "", 3},
    };
    // -1, 2 and 3 are left alone without a question. 0 and 1 swap after a Yes, and the question's
    // default button is No.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Exec("DELETE FROM Apt1");
        Exec("DELETE FROM Apt2");
        const int id = AddBatch(c.state, "2026-12-13", {{"11", 1000}, {"12", 2000}});
        // Rebuilt for each case because the batches were deleted and added again.
        list_.reset();
        messages_.boxes.clear();
        messages_.answers = {Answer::Yes};
        List().ToggleHold(0);
        EXPECT_EQ(StateOf(id), c.after);
        // Every row of the batch takes the batch's new state.
        EXPECT_EQ(RowStates(id), QStringList(2, QString::number(c.after)));
        if (*c.question) {
            ASSERT_EQ(messages_.boxes.size(), 1u);
            EXPECT_EQ(messages_.boxes[0].text, QString::fromUtf8(c.question));
            EXPECT_EQ(messages_.boxes[0].buttons.defaultButton, Answer::No);
        } else {
            EXPECT_TRUE(messages_.boxes.empty());
        }
        messages_.answers = {Answer::No};  // No leaves it as it is
        List().ToggleHold(0);
        EXPECT_EQ(StateOf(id), c.after);
    }
}

TEST_F(BatchListTest, HoldInterruptedHalfWayLeavesTheBatchAsItWas) {
    const int id = AddBatch(1, "2026-12-13", {{"11", 1000}, {"12", 2000}});
    // The batch row itself cannot be written: the rows already changed must go back.
    FailWhen("UPDATE", "Apt1", "NEW.State = 0");
    messages_.answers = {Answer::Yes};
    List().ToggleHold(0);
    EXPECT_EQ(StateOf(id), 1);
    EXPECT_EQ(RowStates(id), QStringList({"1", "1"}));
    ASSERT_EQ(messages_.boxes.size(), 2u);
    EXPECT_EQ(messages_.boxes[1].kind, BoxKind::Error);
    EXPECT_TRUE(log_.last().contains("injected failure"));
}

TEST_F(BatchListTest, DeleteAsksTwiceAndTakesTheCurrentBatchWithoutSelection) {
    const int first = AddBatch(3, "2026-12-13", {{"11", 1000}});
    const int second = AddBatch(1, "2026-12-14", {{"11", 1000}, {"12", 5}});
    BatchList& list = List();
    list.SetCurrentIndex(1);
    // A Yes to the first question and a No to the second keep both batches.
    messages_.answers = {Answer::Yes, Answer::No};
    list.Delete();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt1").toInt(), 2);  // second question said No
    messages_.boxes.clear();
    messages_.answers = {Answer::Yes, Answer::Yes};
    list.Delete();
    // Without a selection, the current batch is offered as one.
    EXPECT_EQ(messages_.Texts(),
              (Texts{QStringLiteral("선택된 1개의 자료를 삭제하시겠습니까?"),
                     QStringLiteral("한번 삭제된 자료는 다시 복구할 수 없습니다.\r\r정말 "
                                    "삭제하시겠습니까?")}));
    // The batch goes together with its Apt2 rows.
    EXPECT_EQ(Column("SELECT AptID FROM Apt1"), QStringList({QString::number(first)}));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM Apt2 WHERE AptID = %1").arg(second)).toInt(),
        0);
    ASSERT_EQ(log_.size(), 1);
    // One deletion logs one line of the batch's fields. Empty fields such as STime and RDate
    // appear blank, and TotMoney is 1000+5=1005.
    EXPECT_EQ(log_[0], QStringLiteral("아파트뱅킹-관리사무소정보 자료삭제, GiganID APT0001, "
                                      "IcheDate 2026-12-14, SendDate 2026-12-01, STime , "
                                      "RDate , TotNo 2, TotMoney 1005, DataNo , State 1"))
        << log_[0].toStdString();
}

TEST_F(BatchListTest, DeleteTakesTheOneSelectedBatchWhereverTheCurrentRowStands) {
    const int selected = AddBatch(1, "2026-12-13", {{"11", 1000}});
    const int current = AddBatch(1, "2026-12-14", {{"11", 1000}});
    BatchList& list = List();
    // A selection wins over the current row.
    list.SetSelection({selected});
    list.SetCurrentIndex(1);  // Ctrl+Up/Down moves the current row without selecting it
    messages_.answers = {Answer::Yes, Answer::Yes};
    list.Delete();
    EXPECT_EQ(Column("SELECT AptID FROM Apt1"), QStringList({QString::number(current)}));
}

TEST_F(BatchListTest, ABatchIsNeverMadeFromAGroupWithAnAmountOutsideTheRules) {
    Exec(
        "INSERT INTO GroupAp1 (GroupName, AptID, GiganID, State, TotNo, TotMoney) VALUES "
        "('관리비', 7, 'APT0001', 1, 3, 0)");
    // Group 7 has members of 1000, 0 and 6000000. Against the 5000000 limit both 0 and 6000000 are
    // faults.
    for (auto [ho, money] : {std::pair{"1", 1000}, {"2", 0}, {"3", 6000000}})
        Exec(QStringLiteral("INSERT INTO GroupAp2 (AptID, BankCode, BankNo, IcheMoney, Bigo, "
                            "Dong, Ho) VALUES (7, '11', '1', %1, '입주자', '101', '%2')")
                 .arg(money)
                 .arg(ho));
    // FixedAmountLimit gives this list the 5000000 limit that the group check uses.
    list_ = std::make_unique<BatchList>(Context(), FixedAmountLimit(5000000));
    list_->Open();
    EXPECT_FALSE(list_->CopyGroup(7));
    // Any wrong amount stops the whole copy, so neither an Apt1 nor an Apt2 row is written.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt1").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt2").toInt(), 0);
    const QString told = messages_.Texts().back();
    // The refusal lists each bad member by dong, ho and remark, with its amount, together with the
    // count of bad members.
    EXPECT_EQ(told.toStdString(),
              GroupAmountRefusal({QStringLiteral("101동 2호 입주자: ₩0"),
                                  QStringLiteral("101동 3호 입주자: ₩6,000,000")},
                                 5000000)
                  .toStdString());
    EXPECT_TRUE(told.contains(QStringLiteral("2건")));
    // Corrected, the group makes its batch.
    Exec("UPDATE GroupAp2 SET IcheMoney = 5000000 WHERE IcheMoney <> 1000");
    EXPECT_TRUE(list_->CopyGroup(7));
    // After the correction, the total is 1000+5000000+5000000=10001000.
    EXPECT_EQ(Scalar("SELECT TotMoney FROM Apt1").toLongLong(), 10001000);
}

TEST_F(BatchListTest, DeleteOfASelectionStepsTheProgressAndLogsEach) {
    const int a = AddBatch(1, "2026-12-13", {{"11", 1000}});
    const int b = AddBatch(0, "2026-12-13", {{"11", 1000}});
    const int c = AddBatch(1, "2026-12-13", {{"11", 1000}});
    BatchList& list = List();
    // a and c are selected, while b at State 0 stays.
    list.SetSelection({a, c});
    messages_.answers = {Answer::Yes, Answer::Yes};
    list.Delete();
    EXPECT_EQ(messages_.boxes[0].text, QStringLiteral("선택된 2개의 자료를 삭제하시겠습니까?"));
    EXPECT_EQ(Column("SELECT AptID FROM Apt1"), QStringList({QString::number(b)}));
    EXPECT_EQ(Column("SELECT DISTINCT AptID FROM Apt2"), QStringList({QString::number(b)}));
    EXPECT_EQ(log_.size(), 2);
    EXPECT_TRUE(list.Selection().empty());
    // The selection is cleared and the cursor goes back to the first row.
    EXPECT_EQ(list.CurrentIndex(), 0);
    const WaitState& last = messages_.waitRenders.back();
    EXPECT_TRUE(last.progress);
    // The progress reached 2, one step per deleted batch, and the wait display is gone at the end.
    EXPECT_EQ(last.position, 2);
    EXPECT_FALSE(messages_.Wait().exists);
}

TEST_F(BatchListTest, CopyKeepsTotalsAndPasswordAndRestartsEveryRow) {
    const int source = AddBatch(3, "2026-12-01", {{"11", 1000}, {"12", 2000}, {"35", 4000}});
    Exec(
        "UPDATE Apt1 SET E1TotNo = 3, E1TotMon = 7000, E1JunNo = 1, E1JunMon = 4000, "
        "E1SucNo = 1, E1SucMon = 1000");
    // Bigo is long, so the copy's NabBuName keeps only its first five syllables.
    Exec("UPDATE Apt2 SET IcheYebu = 'Y', ResultID = '0000', Bigo = '김수한무거북이와두루'");
    Exec("UPDATE Apt2 SET IcheYebu = 'X', ResultID = '0001' WHERE DataNo = 2");
    BatchList& list = List();
    list.Copy(false);
    // Copy makes a new batch and moves the cursor onto it.
    const int copy = list.Current()->AptID;
    EXPECT_NE(copy, source);
    // The copy keeps GiganID, Pass pw12 and the E1 values. Both transfer dates become the day
    // after today and SendDate becomes today. The copy is ready at State 1 with 3 rows and 7000.
    EXPECT_EQ(Scalar(QStringLiteral(
                         "SELECT GiganID||Pass||E1TotNo||E1TotMon||E1JunNo||E1SucMon||'|'||"
                         "IcheDate||IcheEDate||SendDate||'|'||State||TotNo||TotMoney FROM Apt1 "
                         "WHERE AptID = %1")
                         .arg(copy))
                  .toString(),
              "APT0001pw123700011000|2026-12-132026-12-132026-12-12|137000");
    // Every copied row starts over with flag Z, State 1, the new date and no ResultID.
    EXPECT_EQ(Column(QStringLiteral("SELECT IcheYebu||State||IcheDate||COALESCE(ResultID,'-')||"
                                    "NabBuName FROM Apt2 WHERE AptID = %1 ORDER BY Apt2ID")
                         .arg(copy)),
              QStringList(3, QStringLiteral("Z12026-12-13-김수한무거")));  // 10 bytes of Bigo

    list.SetCurrentIndex(0);
    list.Copy(true);  // the failed row only
    // Only the failed row, the one with 2000, is copied.
    EXPECT_EQ(Column(QStringLiteral("SELECT IcheMoney FROM Apt2 WHERE AptID = %1")
                         .arg(list.Current()->AptID)),
              QStringList({"2000"}));
}

TEST_F(BatchListTest, FailedRowsCopyOfABatchWithoutFailures) {
    // A ready batch whose only row has not failed, and an empty batch at -1.
    for (int state : {1, -1}) {
        SCOPED_TRACE(state);
        Exec("DELETE FROM Apt1");
        AddBatch(state, "2026-12-01",
                 state < 0 ? std::vector<std::pair<QString, qint64>>{}
                           : std::vector<std::pair<QString, qint64>>{{"11", 5}});
        list_.reset();
        List().Copy(true);
        // A copy is made even with nothing to copy. It has no rows, its totals are 0 and it keeps
        // the source's state.
        EXPECT_EQ(List().Rows().size(), 2u);
        const TBatchRow* copy = List().Current();
        EXPECT_EQ(copy->TotNo, 0);
        EXPECT_EQ(copy->TotMoney, 0);
        EXPECT_EQ(copy->State, state);
    }
}

TEST_F(BatchListTest, CopyInterruptedHalfWayLeavesNoBatchBehind) {
    AddBatch(1, "2026-12-01", {{"11", 1000}, {"12", 2000}, {"13", 3000}});
    // Only the copy's rows are flagged Z with AptID above 1, so the second row inserted into the
    // new batch fails.
    FailWhen("INSERT", "Apt2", "NEW.IcheMoney = 2000 AND NEW.IcheYebu = 'Z' AND NEW.AptID > 1");
    List().Copy(false);
    // The new batch and the row already inserted are rolled back, leaving the source's one batch
    // and three rows.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt1").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt2").toInt(), 3);
    EXPECT_EQ(messages_.Texts().back(), StoreChangeUndoneMessage());
    EXPECT_FALSE(messages_.Wait().exists);
}

TEST_F(BatchListTest, GroupMenuAndTheCopyOfAGroup) {
    EXPECT_EQ(List().GroupMenu().size(), 1u);
    // With no groups, the menu holds one entry, "없 음", with no group id.
    EXPECT_EQ(List().GroupMenu()[0].caption, QStringLiteral("없 음"));
    EXPECT_FALSE(List().GroupMenu()[0].groupId);

    Exec(
        "INSERT INTO GroupAp1 (GroupName, AptID, GiganID, FileGubun, BankCode, MoBankNo, Pass, "
        "State, TotNo, TotMoney, Bigo) VALUES ('관리비', 7, 'APT0001', '11', '12', "
        "'351-22-0012345', 'pw12', 1, 3, 6000, '매월')");
    Exec(
        "INSERT INTO GroupAp1 (GroupName, AptID, GiganID, State, TotNo, TotMoney) VALUES "
        "('빈그룹', 8, 'APT0001', -1, 0, 0)");
    for (auto [bank, money] : {std::pair{"11", 1000}, {"13", 2000}, {"35", 3000}})
        Exec(QStringLiteral("INSERT INTO GroupAp2 (AptID, BankCode, BankNo, IcheMoney, Bigo, "
                            "NabBuName, AptName) VALUES (7, '%1', '1', %2, '입주자', '납부자', "
                            "'푸른마을')")
                 .arg(bank)
                 .arg(money));
    // Reset so that the menu is read again with the two new groups.
    list_.reset();
    BatchList& list = List();
    ASSERT_EQ(list.GroupMenu().size(), 2u);
    // The caption pads the group name and appends \b and the member count.
    EXPECT_EQ(list.GroupMenu()[0].caption, QStringLiteral("관리비     \b3건"));
    EXPECT_EQ(list.GroupMenu()[0].groupId, 7);

    list.CopyGroup(7);
    const int batch = list.Current()->AptID;
    // The three members, 1000, 2000 and 3000, give E1TotNo 3 and E1TotMon 6000, and one each goes
    // to the Jun, Jo and Suc columns. The batch is ready with 3 rows and 6000, dated the day after
    // today.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BankCode||'|'||E1TotNo||E1JunNo||E1JoNo||E1SucNo||'|'"
                                    "||E1TotMon||'|'||E1JunMon||'|'||E1JoMon||'|'||E1SucMon||'|'"
                                    "||State||TotNo||TotMoney||IcheDate FROM Apt1 WHERE AptID = %1")
                         .arg(batch))
                  .toString(),
              "11|3111|6000|1000|2000|3000|136000" + QStringLiteral("2026-12-13"));
    // The members become rows numbered from 1, with flag Z and State 1, carrying NabBuName and
    // AptName over.
    EXPECT_EQ(Column(QStringLiteral("SELECT DataNo||IcheYebu||State||NabBuName||AptName FROM Apt2 "
                                    "WHERE AptID = %1 ORDER BY DataNo")
                         .arg(batch)),
              QStringList({QStringLiteral("1Z1납부자푸른마을"), QStringLiteral("2Z1납부자푸른마을"),
                           QStringLiteral("3Z1납부자푸른마을")}));

    list.CopyGroup(8);  // an empty new group gives an empty batch in its state
    EXPECT_EQ(list.Current()->State, -1);
    EXPECT_EQ(list.Current()->TotNo, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GroupAp2").toInt(), 3);  // the group is unchanged
}

TEST_F(BatchListTest, SearchWalksForwardWithInstitutionAndDates) {
    // The batches get AptID 1 to 3 in order, and the third is moved to another institution.
    AddBatch(1, "2026-12-13");
    AddBatch(1, "2026-12-20");
    AddBatch(1, "2026-12-25");
    Exec("UPDATE Apt1 SET GiganID = 'OTHER' WHERE AptID = 3");
    BatchList& list = List();
    // From the start, the first APT0001 batch on or after the from-date is the second one. A
    // to-date with only its separators sets no upper bound.
    EXPECT_EQ(list.Search({"APT0001", "2026-12-14", " - - "}, true), TSearchOutcome::Found);
    EXPECT_EQ(list.CurrentIndex(), 1);
    // Searching on from the cursor finds nothing, since the third batch belongs to OTHER.
    EXPECT_EQ(list.Search({"APT0001", "2026-12-14", "--"}, false), TSearchOutcome::NotFound);
    // A to-date before every batch gives the plain "no matching data" message, not the "no more"
    // one.
    EXPECT_EQ(list.Search({"", "", "2026-12-10"}, true), TSearchOutcome::NotFound);
    // Month 13 is reported as a bad from-date before any batch is searched.
    EXPECT_EQ(list.Search({"", "2026-13-01", ""}, true), TSearchOutcome::BadFromDate);
    EXPECT_EQ(messages_.Texts(),
              (Texts{QStringLiteral("더이상 조건에 해당하는 자료가 없습니다."),
                     QStringLiteral("조건에 해당하는 자료가 없습니다."),
                     QStringLiteral("검색 조건으로 입력된 일자 데이타가 적합하지 않습니다.")}));
    ASSERT_EQ(list.Institutions().size(), 1u);
    // One institution is known, and its name is the one the captions use.
    EXPECT_EQ(list.Institutions()[0].name, QStringLiteral("푸른마을관리사무소"));
}

TEST_F(BatchListTest, SortOrdersKeepTheCurrentBatch) {
    AddBatch(3, "2026-12-20");
    AddBatch(0, "2026-12-13");
    AddBatch(1, "2026-12-15");
    BatchList& list = List();
    list.SetCurrentIndex(2);
    // Sorting by transfer date reorders the list, and the cursor stays on the batch it was on,
    // AptID 3.
    list.SetSort(TBatchSort::TransferDate);
    auto ids = [&] {
        QStringList out;
        for (const TBatchRow& r : list.Rows())
            out << QString::number(r.AptID);
        return out;
    };
    EXPECT_EQ(ids(), QStringList({"2", "3", "1"}));
    EXPECT_EQ(list.Current()->AptID, 3);
    list.SetSort(TBatchSort::State);
    // States 0, 1 and 3 happen to give the same order as the dates.
    EXPECT_EQ(ids(), QStringList({"2", "3", "1"}));
    list.SetSort(TBatchSort::None);
    // None goes back to the order of AptID.
    EXPECT_EQ(ids(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(BatchSortCaption(TBatchSort::SendDate), QStringLiteral("송신일자 순으로 정렬"));
    // Derived columns: SDATE only after sending.
    EXPECT_EQ(list.Rows()[0].SDate(), "2026-12-01");
    EXPECT_EQ(list.Rows()[1].SDate(), "");
    EXPECT_EQ(list.Rows()[1].Stat(), QStringLiteral("송신불가"));
}

}  // namespace
}  // namespace wardbank
