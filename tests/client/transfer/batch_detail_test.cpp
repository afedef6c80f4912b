/*
 * Drives BatchDetail, the editor for the Apt2 rows of one Apt1 transfer batch, over the transfer
 * fixture's database. Each test adds a batch with AddBatch and opens a detail view on it. It then
 * edits amounts one by one or in continuous mode, deletes, closes with a recount, searches, sorts
 * and changes the amounts of a selection. Results are checked by SQL against the tables, and
 * through the recorded message boxes, queued answers and entries, and the activity log in log_.
 */
#include "client/transfer/batch_detail.h"

#include <gtest/gtest.h>

#include "tests/client/transfer/transfer_fixture.h"

namespace wardbank {
namespace {

using Texts = std::vector<QString>;

class BatchDetailTest : public wbtest::TransferFixture {
protected:
    // Builds a new BatchDetail on every call and drops the previous one, so changes made with Exec
    // are read afresh. 5000000 is the amount limit that Save enforces.
    BatchDetail& Detail(int aptId) {
        detail_ = std::make_unique<BatchDetail>(Context(), aptId, 5000000);
        detail_->Open();
        return *detail_;
    }
    // Joins the state, the totals and the four E1 columns with '|', so a whole batch compares in
    // one check.
    QString BatchTotals(int aptId) {
        return Scalar(QStringLiteral("SELECT State||'|'||TotNo||'|'||TotMoney||'|'||E1TotNo||'|'"
                                     "||E1TotMon||'|'||E1JunNo||'|'||E1JunMon FROM Apt1 WHERE "
                                     "AptID = %1")
                          .arg(aptId))
            .toString();
    }
    std::unique_ptr<BatchDetail> detail_;
};

TEST_F(BatchDetailTest, CaptionNamesTheInstitution) {
    const int id = AddBatch(1, "2026-12-13", {{"11", 1000}});
    EXPECT_EQ(Detail(id).Caption(), QStringLiteral("아파트뱅킹-푸른마을관리사무소 이체자료"));
    // When no institution matches GiganID, the name is left out of the caption.
    Exec("UPDATE Apt1 SET GiganID = 'NOBODY'");
    EXPECT_EQ(Detail(id).Caption(), QStringLiteral("아파트뱅킹-이체자료"));
}

TEST_F(BatchDetailTest, AmountEditorChecksSignAndLimit) {
    const int id = AddBatch(1, "2026-12-13", {{"11", 1000}});
    struct Case {
        const char* text;
        const char* message;  // empty: stored
    } cases[] = {
        {"0", "이체금액은 0보다 큰 금액을 입력해야 합니다."},
        {"-5", "이체금액은 0보다 큰 금액을 입력해야 합니다."},
        {"5000001", "이체금액이 한도를 초과했습니다.\r\r최대 이체 한도는 ₩5,000,000 입니다."},
        {"오천원", "이체금액이 적절하지 않습니다."},
        {"5000000", ""},
    };
    // Zero, a negative, one over the limit and text are each refused with their own message, and
    // the editor stays open. Exactly the limit is stored.
    BatchDetail& d = Detail(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages_.boxes.clear();
        d.Edit();
        d.SetPendingAmount(QString::fromUtf8(c.text));
        const bool saved = d.Save();
        EXPECT_EQ(saved, !*c.message);
        EXPECT_EQ(d.Editing(), !saved);
        if (*c.message) {
            EXPECT_EQ(messages_.Texts(), Texts{QString::fromUtf8(c.message)});
        }
        // Cancelled after every case so the next Edit starts from browsing.
        d.Cancel();
    }
    // Only the last case reached the database.
    EXPECT_EQ(Scalar("SELECT IcheMoney FROM Apt2").toLongLong(), 5000000);
}

TEST_F(BatchDetailTest, ContinuousEditingWalksToTheLastRowThenBrowses) {
    const int id = AddBatch(1, "2026-12-13", {{"11", 1}, {"11", 2}, {"11", 3}});
    BatchDetail& d = Detail(id);
    d.SetContinuous(true);
    // Indexes start at 0, so 1 is the second row.
    d.SetCurrentIndex(1);
    d.Edit();
    d.SetPendingAmount("20");
    ASSERT_TRUE(d.Save());
    EXPECT_TRUE(d.Editing());  // the next row is being edited at once
    EXPECT_EQ(d.CurrentIndex(), 2);
    // The editor opens on the next row with that row's stored amount.
    EXPECT_EQ(d.PendingAmount(), "3");
    d.SetPendingAmount("30");
    ASSERT_TRUE(d.Save());
    EXPECT_FALSE(d.Editing());  // no row after the last
    EXPECT_EQ(Column("SELECT IcheMoney FROM Apt2 ORDER BY Apt2ID"), QStringList({"1", "20", "30"}));
    d.Edit();
    d.SetContinuous(false);  // switching off discards the edit
    EXPECT_FALSE(d.Editing());
}

TEST_F(BatchDetailTest, EditIsRefusedOnSentRowsAndFailedRowsNeedAResult) {
    const int id = AddBatch(3, "2026-12-13", {{"11", 1000}, {"12", 2000}, {"13", 3000}});
    // Row 1 is sent, row 2 failed with result code 0001, and row 3 has no flag.
    Exec("UPDATE Apt2 SET IcheYebu = 'Y' WHERE DataNo = 1");
    Exec("UPDATE Apt2 SET IcheYebu = 'X', ResultID = '0001' WHERE DataNo = 2");
    Exec("UPDATE Apt2 SET IcheYebu = NULL WHERE DataNo = 3");  // no flag: not a failed row
    BatchDetail& d = Detail(id);
    // A single sent row is enough to turn the edit button off.
    EXPECT_FALSE(d.Buttons().edit);
    EXPECT_TRUE(d.Buttons().failed);
    const TFailedRows failed = d.FailedRows();
    // requested counts all three rows, while only the failed row with a result is listed.
    EXPECT_EQ(failed.requested, 3);
    ASSERT_EQ(failed.rows.size(), 1u);
    EXPECT_EQ(d.ResultName(failed.rows[0]), QStringLiteral("잔액부족"));
    // With every row at State 1, the failed-rows button goes off.
    Exec("UPDATE Apt2 SET State = 1");
    EXPECT_FALSE(Detail(id).Buttons().failed);
}

TEST_F(BatchDetailTest, DeleteLogsFirstAndAsksAboutOneRowWithoutSelection) {
    const int id = AddBatch(1, "2026-12-13", {{"11", 1}, {"11", 2}, {"11", 3}});
    BatchDetail& d = Detail(id);
    // With no selection, only the current row is offered. The log line is written before the
    // question, so a No still leaves one logged line and all three rows.
    messages_.answers = {Answer::No};
    d.Delete();
    EXPECT_EQ(messages_.Texts(), Texts{QStringLiteral("선택된 1 개의 자료를 삭제하시겠습니까?")});
    EXPECT_EQ(log_, QStringList(
                        {QStringLiteral("아파트뱅킹-푸른마을관리사무소 이체자료 자료삭제 1 건")}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt2").toInt(), 3);
    // The first and third rows are selected, so only the middle row, amount 2, survives, and the
    // selection is cleared afterwards.
    d.SetSelection({d.Rows()[0].Apt2ID, d.Rows()[2].Apt2ID});
    messages_.answers = {Answer::Yes};
    d.Delete();
    EXPECT_EQ(Column("SELECT IcheMoney FROM Apt2"), QStringList({"2"}));
    EXPECT_TRUE(log_.last().endsWith(QStringLiteral("자료삭제 2 건")));
    EXPECT_TRUE(d.Selection().empty());
}

TEST_F(BatchDetailTest, ClosingRecountsTotalsAndState) {
    // Rows at bank 35 and above are counted a second time as the own-bank class.
    const int id = AddBatch(-1, "2026-12-13", {{"11", 1000}, {"35", 2000}, {"39", 4000}});
    ASSERT_TRUE(Detail(id).Close());
    // TotNo is 3 and TotMoney is 1000+2000+4000=7000. E1JunNo and E1JunMon take the banks 35 and
    // 39 rows, 2 rows and 2000+4000=6000.
    EXPECT_EQ(BatchTotals(id), "1|3|7000|3|7000|2|6000");  // -1 with rows becomes 1

    Exec("UPDATE Apt1 SET State = 0");
    ASSERT_TRUE(Detail(id).Close());
    EXPECT_EQ(BatchTotals(id), "0|3|7000|3|7000|2|6000");  // held stays held

    Exec("DELETE FROM Apt2");
    ASSERT_TRUE(Detail(id).Close());
    // With no rows left, the state falls back to -1 and all six totals are 0.
    EXPECT_EQ(BatchTotals(id), "-1|0|0|0|0|0|0");  // every row deleted

    const int sent = AddBatch(2, "2026-12-13", {{"11", 1000}});
    // A TotNo of 9 cannot match the single row, so seeing it unchanged shows that no recount ran.
    Exec(QStringLiteral("UPDATE Apt1 SET TotNo = 9 WHERE AptID = %1").arg(sent));
    ASSERT_TRUE(Detail(sent).Close());
    // A sent batch keeps its totals.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT State||'|'||TotNo FROM Apt1 WHERE AptID = %1").arg(sent))
            .toString(),
        "2|9");
}

TEST_F(BatchDetailTest, RecountInterruptedLeavesTheBatchUnchanged) {
    const int id = AddBatch(-1, "2026-12-13", {{"11", 1000}});
    // Every update of Apt1 fails, so the recount is rolled back and Close reports the undone
    // change.
    FailWhen("UPDATE", "Apt1", "TRUE");
    EXPECT_FALSE(Detail(id).Close());
    EXPECT_EQ(Scalar("SELECT State||'|'||TotNo FROM Apt1").toString(), "-1|1");
    EXPECT_EQ(messages_.Texts().back(), StoreChangeUndoneMessage());
}

TEST_F(BatchDetailTest, BadAccountSearchStopsOnTheFirstFaultFromTheCursor) {
    // Row 2 gets a malformed account number and row 3 bank code 99, while row 4 is valid.
    const int id = AddBatch(1, "2026-12-13", {{"11", 1}, {"11", 2}, {"99", 3}, {"11", 4}});
    Exec("UPDATE Apt2 SET BankNo = '12-34' WHERE DataNo = 2");
    BatchDetail& d = Detail(id);
    d.FindBadAccount();
    // Starting from the first row, the search stops at the account fault on index 1.
    EXPECT_EQ(d.CurrentIndex(), 1);
    d.SetCurrentIndex(2);
    d.FindBadAccount();
    // The row under the cursor is checked itself, so the bank-code fault on index 2 is found.
    EXPECT_EQ(d.CurrentIndex(), 2);
    d.SetCurrentIndex(3);
    // Nothing after the cursor is wrong, so the third message reports that no fault was found.
    d.FindBadAccount();
    EXPECT_EQ(messages_.Texts(),
              (Texts{QStringLiteral("계좌번호 오류가 발견되었습니다."),
                     QStringLiteral("은행코드 오류가 발견되었습니다."),
                     QStringLiteral("커서 이후의 계좌번호 오류가 발견되지 않았습니다.")}));
}

TEST_F(BatchDetailTest, SearchMatchesWholeFieldsAndSortOrders) {
    const int id = AddBatch(1, "2026-12-13", {{"13", 1}, {"11", 2}, {"12", 3}});
    Exec("UPDATE Apt2 SET NapbuNo = '8001011234567'");
    BatchDetail& d = Detail(id);
    // Name and number must each equal a whole field. true searches from the first row.
    EXPECT_TRUE(d.Search({QStringLiteral("홍길동2"), "8001011234567", ""}, true));
    EXPECT_EQ(d.CurrentIndex(), 1);
    EXPECT_FALSE(d.Search({QStringLiteral("홍길동"), "", ""}, true));  // no partial match
    // false continues after the cursor, from index 1 to the next match at index 2.
    EXPECT_TRUE(d.Search({"", "8001011234567", ""}, false));
    EXPECT_EQ(d.CurrentIndex(), 2);
    // Past the last match, the search fails with the "no more data" message.
    EXPECT_FALSE(d.Search({"", "8001011234567", ""}, false));
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("더이상 조건에 해당하는 자료가 없습니다."));
    d.SetSort(TDetailSort::Account);
    // Sorting by account orders the rows by bank code, 11 before 13.
    EXPECT_EQ(d.Rows()[0].BankCode, "11");
    EXPECT_EQ(d.Rows()[2].BankCode, "13");
    EXPECT_EQ(DetailOrderBy(TDetailSort::DongHo), "AptID, DongInt, Dong, HoInt, Ho, Apt2ID");
}

TEST_F(BatchDetailTest, SelectionAmountChangesEverySelectedRowAtOnce) {
    const int id = AddBatch(1, "2026-12-13", {{"11", 1}, {"11", 2}, {"11", 3}});
    BatchDetail& d = Detail(id);
    d.SelectAll();
    EXPECT_EQ(d.Selection().size(), 3u);
    d.SetSelection({d.Rows()[0].Apt2ID, d.Rows()[1].Apt2ID});
    messages_.entries = {QStringLiteral("45,000")};  // not a plain number: refused
    d.ChangeSelectionAmount();
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("이체금액이 적절하지 않습니다."));
    messages_.entries = {QStringLiteral("45000")};
    d.ChangeSelectionAmount();
    EXPECT_EQ(messages_.prompts.back().caption, QStringLiteral("이체금액 입력"));
    EXPECT_EQ(messages_.prompts.back().label, QStringLiteral("이체금액 :"));
    EXPECT_EQ(Column("SELECT IcheMoney FROM Apt2 ORDER BY Apt2ID"),
              QStringList({"45000", "45000", "3"}));
    // The amount change runs under a wait display in count mode.
    EXPECT_TRUE(messages_.waitRenders.back().countMode);
    // Amounts the amount editor refuses are refused here as well.
    messages_.entries = {QStringLiteral("6000000")};
    // 6000000 is over the 5000000 limit, so no row changes.
    d.ChangeSelectionAmount();
    EXPECT_EQ(Column("SELECT IcheMoney FROM Apt2 ORDER BY Apt2ID"),
              QStringList({"45000", "45000", "3"}));
}

}  // namespace
}  // namespace wardbank
