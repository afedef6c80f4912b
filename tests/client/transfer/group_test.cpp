// Group templates without windows: the header save with the institution's password, hold and
// release, the duplicate, the search, and the rows with their checks, continuous entry and
// the closing recount.

#include <gtest/gtest.h>

#include "client/transfer/group_detail.h"
#include "client/transfer/group_list.h"
#include "client/transfer/send_guard.h"
#include "tests/client/transfer/transfer_fixture.h"

namespace wardbank {
namespace {

class GroupTest : public wbtest::TransferFixture {
protected:
    // A group of the institution with rows of (bank code, amount).
    int AddGroup(const QString& name, int state,
                 const std::vector<std::pair<QString, qint64>>& rows = {}) {
        const int id = dm_.NextGroupAptId();
        // The header always belongs to institution APT0001 with password pw12 and date 2026-12-13.
        // TotNo is set to the number of rows given, but TotMoney stays 0 whatever the amounts, so
        // any other total seen later comes from the code's own recount.
        Exec(QStringLiteral("INSERT INTO GroupAp1 (GroupName, AptID, GiganID, FileGubun, BankCode, "
                            "MoBankNo, IcheDate, IcheEDate, Pass, State, TotNo, TotMoney, Bigo) "
                            "VALUES ('%1', %2, 'APT0001', '11', '11', '351-22-0012345', "
                            "'2026-12-13', '2026-12-13', 'pw12', %3, %4, 0, '')")
                 .arg(name)
                 .arg(id)
                 .arg(state)
                 .arg(rows.size()));
        // n numbers the rows from 1. Each row gets DataNo n, Ho 100 + n and the header's state, so
        // {{"11", 1000}, {"13", 2000}} gives DataNo 1 and 2 in houses 101 and 102.
        int n = 0;
        for (const auto& [bank, money] : rows) {
            ++n;
            Exec(QStringLiteral(
                     "INSERT INTO GroupAp2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, "
                     "IcheYebu, State, DataNo, Bigo, Dong, Ho) VALUES (%1, '%2', "
                     "'123-45-678901', '2026-12-13', %3, 'Z', %4, %5, '홍길동', '101', "
                     "'%6')")
                     .arg(id)
                     .arg(bank)
                     .arg(money)
                     .arg(state)
                     .arg(n)
                     .arg(100 + n));
        }
        return id;
    }
};

TEST_F(GroupTest, SavingChecksTheInstitutionPasswordAndStoresNothingOnAWrongOne) {
    // New fills the pending header with a default name and the institution's code, which the two
    // checks below rely on.
    GroupList list(Context());
    list.Open();
    list.New();
    ASSERT_TRUE(list.Editing());
    EXPECT_EQ(list.Pending().GroupName, QStringLiteral("이름없음"));
    EXPECT_EQ(list.Pending().GiganID, "APT0001");
    // Each refused case names the one message expected and the editor that should take focus. An
    // unknown institution gets the same wrong-password message as a wrong password.
    struct Case {
        const char *name, *gigan, *password, *message;
        TGroupEditor focus;
    } refused[] = {
        {"", "APT0001", "pw12", "그룹명 항목이 누락되었습니다.", TGroupEditor::Name},
        {"관리비", "", "pw12", "기관명 항목이 누락되었습니다. ", TGroupEditor::Institution},
        {"관리비", "APT0001", "", "기관비밀번호 항목이 누락되었습니다.", TGroupEditor::Password},
        {"관리비", "APT0001", "wrong", "기관비밀번호가 틀립니다.", TGroupEditor::Password},
        {"관리비", "NOSUCH", "pw12", "기관비밀번호가 틀립니다.", TGroupEditor::Password},
    };
    for (const Case& c : refused) {
        // Clearing the boxes first leaves only this save's messages in Texts(), so a refusal that
        // showed two boxes would fail the comparison.
        messages_.boxes.clear();
        list.SetPending(QString::fromUtf8(c.name), c.gigan, c.password, {});
        EXPECT_FALSE(list.Save());
        EXPECT_EQ(messages_.Texts(), std::vector<QString>{QString::fromUtf8(c.message)});
        EXPECT_EQ(list.FocusAfterFailure(), c.focus);
        // A refused save keeps the list in editing, so the next case only overwrites the pending
        // values.
        EXPECT_TRUE(list.Editing());
    }
    // None of the five refusals wrote a header.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GroupAp1").toInt(), 0);

    list.SetPending(QStringLiteral("관리비"), "APT0001", "pw12", QStringLiteral("매월"));
    ASSERT_TRUE(list.Save());
    // The concatenation reads 관리비, AptID 1, FileGubun 11, BankCode 11, the account, both dates,
    // State -1 and TotNo 0. A newly saved group therefore starts at state -1 with no rows.
    EXPECT_EQ(Column("SELECT GroupName || AptID || FileGubun || BankCode || MoBankNo || IcheDate "
                     "|| IcheEDate || State || TotNo FROM GroupAp1"),
              QStringList{QStringLiteral("관리비11111351-22-00123452026-12-132026-12-13-10")});

    // Only the remark changes: the right password still has to be given, and then saves.
    list.Edit();
    // A wrong password is refused on an edit too, even though only the remark differs from what is
    // stored.
    list.SetPending(QStringLiteral("관리비"), "APT0001", "pw13", QStringLiteral("격월"));
    EXPECT_FALSE(list.Save());
    list.SetPending(QStringLiteral("관리비"), "APT0001", "pw12", QStringLiteral("격월"));
    EXPECT_TRUE(list.Save());
    EXPECT_EQ(Scalar("SELECT Bigo FROM GroupAp1").toString(), QStringLiteral("격월"));
}

// Deleting every UserCode row leaves no institution to fill in, so New shows one message and does
// not start editing.
TEST_F(GroupTest, NoInstitutionNoNewGroup) {
    Exec("DELETE FROM UserCode");
    GroupList list(Context());
    list.Open();
    list.New();
    EXPECT_FALSE(list.Editing());
    EXPECT_EQ(messages_.Texts(),
              std::vector<QString>{QStringLiteral(
                  "환경설정의 이용자설정에서 기관코드을 등록하신 후 작업하십시오.")});
}

TEST_F(GroupTest, HoldReleaseDuplicateSearchAndDelete) {
    // ready has state 1 and two rows, and the second group has state -1 and none. The assertions
    // below show ready at index 0 of the list.
    const int ready = AddGroup(QStringLiteral("관리비"), 1, {{"11", 1000}, {"13", 2000}});
    AddGroup(QStringLiteral("일반관리"), -1);
    GroupList list(Context());
    list.Open();

    // The single queued Yes answers the one question ToggleHold asks.
    messages_.answers = {Answer::Yes};
    list.ToggleHold(0);
    // UNION ALL lists the two row states first and the header state last. Holding turns all three
    // from 1 to 0 in one step.
    EXPECT_EQ(Column(QStringLiteral("SELECT State FROM GroupAp2 WHERE AptID = %1 UNION ALL "
                                    "SELECT State FROM GroupAp1 WHERE AptID = %1")
                         .arg(ready)),
              QStringList({"0", "0", "0"}));
    EXPECT_EQ(messages_.Texts().back(),
              QStringLiteral("\"송신대기\"를 \"송신불가\"로 변환하시겠습니까?"));
    list.ToggleHold(1);  // a new group (-1) is left alone
    // The box count stays at 1, so the -1 group raised no question at all.
    EXPECT_EQ(messages_.boxes.size(), 1u);

    list.SetCurrentIndex(0);
    // Duplicate copies the current group (ready, now held) and moves the current row to the copy,
    // which takes the highest AptID.
    list.Duplicate();
    const int copy = Scalar("SELECT MAX(AptID) FROM GroupAp1").toInt();
    EXPECT_EQ(list.Current()->AptID, copy);
    // The copy gets the default name and keeps IcheDate, password and TotNo 2. Its State is NULL
    // and its SendDate is one day before IcheDate.
    EXPECT_EQ(Column(QStringLiteral(
                         "SELECT GroupName || '/' || IcheDate || '/' || SendDate || '/' "
                         "|| COALESCE(CAST(State AS TEXT), 'null') || '/' || TotNo || Pass FROM "
                         "GroupAp1 WHERE AptID = %1")
                         .arg(copy)),
              QStringList{QStringLiteral("이름없음/2026-12-13/2026-12-12/null/2pw12")});
    // The copied rows keep bank, IcheYebu and date, but come back with State 1 although their
    // source rows were held at 0.
    EXPECT_EQ(
        Column(QStringLiteral("SELECT BankCode || IcheYebu || State || IcheDate FROM GroupAp2 "
                              "WHERE AptID = %1 ORDER BY Apt2ID")
                   .arg(copy)),
        QStringList({"11Z12026-12-13", "13Z12026-12-13"}));

    // 관리 finds 관리비, not 일반관리.
    EXPECT_TRUE(list.Search({QStringLiteral("관리"), {}}, true));
    EXPECT_EQ(list.Current()->GroupName, QStringLiteral("관리비"));
    EXPECT_FALSE(list.Search({QStringLiteral("관리"), {}}, false));
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("더이상 조건에 해당하는 자료가 없습니다."));

    list.SetCurrentIndex(0);
    // Two Yes answers are queued for Delete's questions.
    messages_.answers = {Answer::Yes, Answer::Yes};
    list.Delete();
    // Deleting the header also removed both of ready's rows.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM GroupAp2 WHERE AptID = %1").arg(ready)).toInt(),
        0);
    ASSERT_FALSE(log_.isEmpty());
    // The log line is built from the deleted header. TotMoney is 0 because AddGroup stored 0,
    // State is 0 from the hold, and SendDate is empty.
    EXPECT_EQ(log_.back(), QStringLiteral("아파트뱅킹그룹관리-관리사무소정보 자료삭제, GiganID "
                                          "APT0001, IcheDate 2026-12-13, SendDate , TotNo 2, "
                                          "TotMoney 0, State 0"));
}

TEST_F(GroupTest, TypedRowsAreCheckedAgainstTheGroupsBanksAndTheAccountComponent) {
    const int group = AddGroup(QStringLiteral("관리비"), -1);
    // The third argument is the amount limit, 5000000, which the over-limit cases test against.
    GroupDetail detail(Context(), group, 5000000);
    detail.Open();
    EXPECT_EQ(detail.Caption(), QStringLiteral("아파트뱅킹그룹관리-관리비 이체자료"));
    ASSERT_EQ(detail.Banks().size(), 6u);  // 10 to 15 only
    detail.New();
    // A new row starts with bank code 11.
    EXPECT_EQ(detail.Pending().BankCode, "11");
    // Each case is refused with one message and focus on the editor to correct. 5000001 is one
    // over the limit, and codes 16 and 35 fall outside the group's six banks.
    struct Case {
        const char *bank, *account, *amount, *message;
        TRowEditor focus;
    } refused[] = {
        {"11", "123-45-678901", "0", "이체금액은 0보다 큰 금액을 입력해야 합니다.",
         TRowEditor::Amount},
        {"11", "123-45-678901", "5000001",
         "이체금액이 한도를 초과했습니다.\r\r최대 이체 한도는 ₩5,000,000 입니다.",
         TRowEditor::Amount},
        {"", "123-45-678901", "1000", "은행명(은행코드) 항목이 누락되었습니다.",
         TRowEditor::BankCode},
        {"16", "123456-78-90123", "1000", "은행코드가 적절하지 않습니다.", TRowEditor::BankCode},
        {"35", "12-34-567890", "1000", "은행코드가 적절하지 않습니다.", TRowEditor::BankCode},
        {"11", "", "1000", "계좌번호 항목이 누락되었습니다.", TRowEditor::BankNo},
    };
    for (const Case& c : refused) {
        messages_.boxes.clear();
        // Dong 1203 and the names stay fixed; only bank, account and amount change per case.
        detail.SetPending({"101", "1203", "", QStringLiteral("홍길동"), c.bank, c.account, c.amount,
                           QStringLiteral("홍길동")});
        EXPECT_FALSE(detail.Save()) << c.message;
        EXPECT_EQ(messages_.Texts(), std::vector<QString>{QString::fromUtf8(c.message)});
        EXPECT_EQ(detail.FocusAfterFailure(), c.focus);
    }
    // A doubtful account may be kept after the question; No returns to it.
    detail.SetPending({"101", "1203", "800101-1234567", QStringLiteral("홍길동"), "11", "1234",
                       "5,000,000", QStringLiteral("김예금")});
    messages_.answers = {Answer::No};
    EXPECT_FALSE(detail.Save());
    EXPECT_EQ(detail.FocusAfterFailure(), TRowEditor::BankNo);
    messages_.answers = {Answer::Yes};
    EXPECT_TRUE(detail.Save());
    // Edit changes the stored row rather than adding a second one, so the table below holds a
    // single row with DataNo 1.
    detail.Edit();
    detail.SetPending({"101", "1203", "800101-1234567", QStringLiteral("홍길동"), "11",
                       "12345678901", "1000", QStringLiteral("김예금")});
    EXPECT_TRUE(detail.Save());
    // Reading the concatenation gives Dong and DongInt 101, Ho and HoInt 1203, and NapbuNo stored
    // as 8001011234567 without its dash. The typed 12345678901 is stored as 123-45-678901,
    // followed by IcheMoney 1000, IcheYebu Z, State 1, date 2026-12-13 and DataNo 1.
    EXPECT_EQ(Column("SELECT Dong || CAST(DongInt AS INTEGER) || Ho || CAST(HoInt AS INTEGER) || "
                     "NapbuNo || BankNo || IcheMoney || "
                     "IcheYebu || State || IcheDate || DataNo FROM GroupAp2"),
              QStringList{"1011011203120380010112345671"
                          "23-45-6789011000Z12026-12-131"});
}

TEST_F(GroupTest, TheSelectionAmountKeepsTheRulesOfATypedAmount) {
    const int group = AddGroup(QStringLiteral("관리비"), 1, {{"11", 1000}, {"13", 2000}});
    // The group has two rows, of 1000 and 2000, under a limit of 5000000.
    GroupDetail detail(Context(), group, 5000000);
    detail.Open();
    struct Case {
        const char* typed;
        const char* message;  // empty: stored
    } cases[] = {
        {"0", "이체금액은 0보다 큰 금액을 입력해야 합니다."},
        {"-5000", "이체금액은 0보다 큰 금액을 입력해야 합니다."},
        {"5000001", "이체금액이 한도를 초과했습니다.\r\r최대 이체 한도는 ₩5,000,000 입니다."},
        {"오천원", "이체금액이 적절하지 않습니다."},
        {"5000000", ""},
    };
    // Cases run in order and only the last one stores, so each refused case is checked against the
    // untouched 1000 and 2000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages_.boxes.clear();
        // SelectAll puts both rows in the selection, and the queued entry is what the amount
        // prompt returns.
        detail.SelectAll();
        messages_.entries = {QString::fromUtf8(c.typed)};
        detail.ChangeSelectionAmount();
        // A non-empty message marks a refusal: an information box with that text, and no row
        // changed. A negative amount gets the same message as zero; text gets its own.
        if (*c.message) {
            ASSERT_FALSE(messages_.boxes.empty());
            EXPECT_EQ(messages_.boxes.back().kind, BoxKind::Information);
            EXPECT_EQ(messages_.Texts().back(), QString::fromUtf8(c.message));
            EXPECT_EQ(Column(QStringLiteral("SELECT IcheMoney FROM GroupAp2 WHERE AptID = %1 "
                                            "ORDER BY Apt2ID")
                                 .arg(group)),
                      QStringList({"1000", "2000"}));
        } else {
            // 5000000 equals the limit and is written to every selected row.
            EXPECT_EQ(
                Column(
                    QStringLiteral("SELECT IcheMoney FROM GroupAp2 WHERE AptID = %1").arg(group)),
                QStringList({"5000000", "5000000"}));
        }
    }
}

TEST_F(GroupTest, ADuplicatedGroupWithoutStateIsReleasedByADoubleClick) {
    // The header's State is set to NULL while its row stays at 1, as Duplicate leaves a copied
    // header.
    const int group = AddGroup(QStringLiteral("관리비"), 1, {{"11", 1000}});
    Exec(QStringLiteral("UPDATE GroupAp1 SET State = NULL WHERE AptID = %1").arg(group));
    GroupList list(Context());
    list.Open();
    messages_.answers = {Answer::Yes};
    list.ToggleHold(0);
    // A NULL header gets the release question, as a held 0 would, and Yes sets it to 1.
    EXPECT_EQ(
        messages_.Texts(),
        std::vector<QString>{QStringLiteral("\"송신불가\"를 \"송신대기\"로 변환하시겠습니까?")});
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT State FROM GroupAp1 WHERE AptID = %1").arg(group)).toInt(),
        1);
}

TEST_F(GroupTest, ContinuousEntryOpensTheNextNewRowOnlyAfterANewOne) {
    const int group = AddGroup(QStringLiteral("관리비"), -1);
    GroupDetail detail(Context(), group, 5000000);
    detail.Open();
    // Continuous entry is switched on before New.
    detail.SetContinuous(true);
    detail.New();
    detail.SetPending({"101", "1", "", "", "11", "123-45-678901", "1000", ""});
    // After saving a new row, the detail stays in editing with another new row open.
    ASSERT_TRUE(detail.Save());
    EXPECT_TRUE(detail.Editing());
    EXPECT_TRUE(detail.Adding());
    // Cancel drops that empty new row, and Edit then works on the saved row.
    detail.Cancel();
    detail.Edit();
    detail.SetPending({"101", "2", "", "", "11", "123-45-678901", "2000", ""});
    ASSERT_TRUE(detail.Save());
    // Saving an edit ends editing even with continuous entry on.
    EXPECT_FALSE(detail.Editing());

    // Duplicate copies the current row, which now has Ho 2 and amount 2000. The copy gets DataNo 2
    // and a NULL State and DongInt; the source keeps DataNo 1, State 1 and DongInt 101.
    detail.Duplicate();
    EXPECT_EQ(Column(QStringLiteral("SELECT Ho || '/' || DataNo || '/' || COALESCE(CAST(State AS "
                                    "TEXT), 'null') || '/' || COALESCE(CAST(CAST(DongInt AS "
                                    "INTEGER) AS TEXT), 'null') FROM GroupAp2 WHERE AptID = %1 "
                                    "ORDER BY Apt2ID")
                         .arg(group)),
              QStringList({"2/1/1/101", "2/2/null/null"}));
    // Closing counts the rows into the group, its state untouched.
    EXPECT_TRUE(detail.Close());
    // TotNo 2 and TotMoney 4000 count the copy's 2000 with the edited row's 2000, although the
    // copy has no state. The header stays at -1.
    EXPECT_EQ(Column(QStringLiteral("SELECT TotNo || '/' || TotMoney || '/' || State FROM GroupAp1 "
                                    "WHERE AptID = %1")
                         .arg(group)),
              QStringList{"2/4000/-1"});
}

// A group and its row changed elsewhere (another desk) after they were read here: the save
// writes nothing over, says so and shows what is stored now.
TEST_F(GroupTest, WhatChangedElsewhereSinceItWasReadIsNotWrittenOver) {
    const int group = AddGroup(QStringLiteral("관리비"), 1, {{"11", 1000}});
    GroupList list(Context());
    list.Open();
    // Edit starts from the header as read now, and the Exec below changes it in the database after
    // that read.
    list.Edit();
    list.SetPending(QStringLiteral("관리비"), "APT0001", "pw12", QStringLiteral("이 자리"));
    Exec(QStringLiteral("UPDATE GroupAp1 SET Bigo = '다른 자리' WHERE AptID = %1").arg(group));
    // The save fails and leaves editing. Current is reloaded and now shows the other remark.
    EXPECT_FALSE(list.Save());
    EXPECT_EQ(messages_.Texts().back(), ChangedElsewhereMessage());
    EXPECT_FALSE(list.Editing());
    EXPECT_EQ(list.Current()->Bigo, QStringLiteral("다른 자리"));

    GroupDetail detail(Context(), group, 5000000);
    detail.Open();
    // The row is read and editing begins before IcheMoney is set to 777 underneath.
    detail.Edit();
    detail.SetPending(
        {"101", "101", "", QStringLiteral("홍길동"), "11", "123-45-678901", "3000", QString()});
    Exec(QStringLiteral("UPDATE GroupAp2 SET IcheMoney = 777 WHERE AptID = %1").arg(group));
    EXPECT_FALSE(detail.Save());
    EXPECT_EQ(messages_.Texts().back(), ChangedElsewhereMessage());
    // Both the reloaded row and the table keep 777, so the typed 3000 was written nowhere.
    EXPECT_EQ(detail.Current()->IcheMoney, 777);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IcheMoney FROM GroupAp2 WHERE AptID = %1").arg(group))
                  .toInt(),
              777);
}

}  // namespace
}  // namespace wardbank
