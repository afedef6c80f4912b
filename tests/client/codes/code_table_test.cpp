// The code tables without a window: which table a menu entry opens and whether it can be
// changed, the stored form of a code, the save checks, the 99-code limit, deleting a
// selection and the log lines.

#include "client/codes/code_table.h"

#include <gtest/gtest.h>

#include "tests/client/codes/codes_fixture.h"

namespace wardbank {
namespace {

// The caption begins each log line that the bank code table writes.
const QString kBankCaption = QStringLiteral("은행 코드 설정");

class CodeTableTest : public wbtest::CodesFixture {
protected:
    // Both helpers read BankCode straight from the database, so the checks see what was stored
    // rather than the table's own rows.
    int BankCount() { return Scalar("SELECT Count(*) FROM BankCode").toInt(); }
    QString BankName(const char* id) {
        return Scalar(QStringLiteral("SELECT Name FROM BankCode WHERE ID = '%1'").arg(id))
            .toString();
    }
};

TEST_F(CodeTableTest, MenuEntryChoosesTableAndWhetherItChanges) {
    const struct {
        int kind;
        bool fromEditMenu;
        QString table;
        bool changeable;
    } cases[] = {
        {kCodeBank, true, "BankCode", true},  {kCodeBank, false, "BankCode", false},
        {kCodeFlag, true, "CodeS", false},    {kCodeResult, true, "CodeP", false},
        {kCodeResult, false, "CodeP", false},
    };
    // Bank codes can change only when opened from the edit menu, and the flag and result tables
    // never can. Input and edit buttons follow Changeable, save and editors stay off until an edit
    // starts, and New succeeds only on a changeable table. No case shows a message box.
    for (const auto& c : cases) {
        CodeTable t(Context(), c.kind, c.fromEditMenu, "caption");
        t.Open();
        SCOPED_TRACE(c.table.toStdString());
        EXPECT_EQ(QString::fromLatin1(t.Def().table), c.table);
        EXPECT_EQ(t.Changeable(), c.changeable);
        const TRecordButtons b = t.Buttons();
        EXPECT_EQ(b.input, c.changeable);
        EXPECT_EQ(b.edit, c.changeable);
        EXPECT_FALSE(b.save || b.editors);
        EXPECT_EQ(t.New(), c.changeable);
        t.Cancel();
        EXPECT_FALSE(t.Rows().empty());
    }
    EXPECT_TRUE(messages_.boxes.empty());
}

TEST_F(CodeTableTest, CodesAreFilledWithLeadingZerosToTheirLength) {
    const struct {
        QString typed;
        int length;
        QString stored;
    } cases[] = {
        {"7", 2, "07"}, {" 5 ", 2, "05"}, {"12", 2, "12"}, {"123", 2, "12"}, {"A1", 4, "00A1"}};
    for (const auto& c : cases)
        EXPECT_EQ(StoredCode(c.typed, c.length), c.stored) << c.typed.toStdString();
}

TEST_F(CodeTableTest, NewBankCodeIsStoredAndLogged) {
    CodeTable t(Context(), kCodeBank, true, kBankCaption);
    t.Open();
    ASSERT_TRUE(t.New());
    // The typed "9" is stored as "09", and the log line joins the caption, the 입력 action, the
    // stored ID and the name.
    t.SetPending("9", "테스트은행");
    ASSERT_TRUE(t.Save());
    EXPECT_EQ(BankName("09"), QStringLiteral("테스트은행"));
    EXPECT_EQ(log_.back(), QStringLiteral("은행 코드 설정 입력, ID 09, Name 테스트은행"));
    EXPECT_EQ(t.Current()->ID, QStringLiteral("09"));
    // A successful save ends the edit and makes the new code current.
    EXPECT_FALSE(t.Editing());
}

TEST_F(CodeTableTest, SaveChecksKeepTheEditOpen) {
    const struct {
        QString id, name, message;
        TCodeEditor focus;
    } cases[] = {
        {" ", "이름", "코드를 입력하십시오.", TCodeEditor::Code},
        {"09", "  ", "내용(코드명)을 입력하십시오.", TCodeEditor::Name},
        {"7", "수협", "코드가 중복됩니다.\r\r다른 코드를 사용하십시오.", TCodeEditor::Code},
    };
    CodeTable t(Context(), kCodeBank, true, kBankCaption);
    t.Open();
    const int before = BankCount();
    // Each case is a blank code, a blank name or a code that becomes an existing "07". Save fails,
    // shows exactly one message, moves focus to the field at fault and keeps the edit open until
    // Cancel. Nothing is stored or logged.
    for (const auto& c : cases) {
        messages_.boxes.clear();
        ASSERT_TRUE(t.New());
        t.SetPending(c.id, c.name);
        EXPECT_FALSE(t.Save());
        EXPECT_EQ(BoxTexts(), QStringList{c.message});
        EXPECT_EQ(t.FocusEditor(), c.focus);
        EXPECT_TRUE(t.Editing());
        t.Cancel();
    }
    EXPECT_EQ(BankCount(), before);
    EXPECT_TRUE(log_.isEmpty());
}

TEST_F(CodeTableTest, EditingABankCodeAsksFirst) {
    CodeTable t(Context(), kCodeBank, true, kBankCaption);
    t.Open();
    // The table opens on the first bank code, 02.
    ASSERT_EQ(t.Current()->ID, QStringLiteral("02"));
    const QString question =
        "은행코드를 수정하면 처리가 정상적으로 수행되지 않을 수도 있습니다.\r\r수정하시겠습니까 ?";
    // Each question box takes the next queued answer. No refuses the edit; Yes starts it, and the
    // same question is shown again on that second try.
    messages_.answers = {Answer::No};
    EXPECT_FALSE(t.Edit());
    EXPECT_FALSE(t.Editing());
    messages_.answers = {Answer::Yes};
    ASSERT_TRUE(t.Edit());
    EXPECT_EQ(BoxTexts(), QStringList(2, question));

    t.SetPending("3", "산업");  // 03 is taken
    EXPECT_FALSE(t.Save());
    // The duplicate keeps the edit open, so the next SetPending retries within the same edit.
    EXPECT_EQ(messages_.boxes.back().text, "코드가 중복됩니다.\r\r다른 코드를 사용하십시오.");
    t.SetPending("8", "산업");
    ASSERT_TRUE(t.Save());
    EXPECT_EQ(BankName("08"), QStringLiteral("산업"));
    // Saving with a new code replaces the row: 08 now holds the name and 02 is gone, logged as 수정.
    EXPECT_TRUE(BankName("02").isEmpty());
    EXPECT_EQ(log_.back(), QStringLiteral("은행 코드 설정 수정, ID 08, Name 산업"));
}

TEST_F(CodeTableTest, NoMoreThan99Codes) {
    // Fills the table with two-digit IDs counting from 00 until it holds kMaxCodes codes; ON
    // CONFLICT skips IDs that already exist.
    for (int i = 0; BankCount() < kMaxCodes; ++i)
        Exec(QStringLiteral(
                 "INSERT INTO BankCode (ID, Name) VALUES ('%1', 'B') ON CONFLICT DO NOTHING")
                 .arg(i, 2, 10, QChar(u'0')));
    CodeTable t(Context(), kCodeBank, true, kBankCaption);
    t.Open();
    EXPECT_FALSE(t.New());
    // New is refused with a message. Deleting the current code, with Yes to both questions, makes
    // room for New again.
    EXPECT_EQ(BoxTexts(), QStringList{"코드는 99개 이상 입력할 수 없습니다."});
    messages_.answers = {Answer::Yes, Answer::Yes};
    ASSERT_TRUE(t.Delete());
    EXPECT_TRUE(t.New());
}

TEST_F(CodeTableTest, DeletingASelectionAsksTwiceAndLogsEveryCode) {
    CodeTable t(Context(), kCodeBank, true, kBankCaption);
    t.Open();
    const int before = BankCount();
    // Rows 0 and 2 are codes 02 and 04; 03 at row 1 stays.
    t.SetSelection({0, 2});  // 02 and 04
    messages_.answers = {Answer::Yes, Answer::No};
    // Yes to the warning and No to the count question deletes nothing; both questions were shown,
    // the second giving the selection's size.
    EXPECT_FALSE(t.Delete());
    EXPECT_EQ(BankCount(), before);
    EXPECT_EQ(BoxTexts(), (QStringList{"은행코드를 삭제하면 처리가 정상적으로 수행되지 않을 수도 "
                                       "있습니다.\r\r삭제하시겠습니까 ?",
                                       "선택된 2 개의 자료를 삭제하시겠습니까?"}));

    messages_.answers = {Answer::Yes, Answer::Yes};
    ASSERT_TRUE(t.Delete());
    EXPECT_EQ(BankCount(), before - 2);
    EXPECT_TRUE(BankName("02").isEmpty());
    EXPECT_TRUE(BankName("04").isEmpty());
    EXPECT_EQ(BankName("03"), QStringLiteral("기업은행"));
    // Deleting logs one line per code, in selection order, and then clears the selection.
    EXPECT_EQ(log_, (QStringList{"은행 코드 설정 삭제, ID 02, Name 산업은행",
                                 "은행 코드 설정 삭제, ID 04, Name 국민은행"}));
    EXPECT_TRUE(t.Selection().empty());

    // Without a selection the current code goes, and the count says 1.
    messages_.boxes.clear();
    messages_.answers = {Answer::Yes, Answer::Yes};
    ASSERT_TRUE(t.Delete());
    EXPECT_EQ(messages_.boxes.back().text,
              QStringLiteral("선택된 1 개의 자료를 삭제하시겠습니까?"));
    EXPECT_EQ(BankCount(), before - 3);
}

TEST_F(CodeTableTest, FailedDeleteOfSeveralCodesRemovesNone) {
    // FailWhen makes deleting 04 fail. The delete of 02 and 04 then keeps both codes and shows an
    // error box.
    FailWhen("DELETE", "BankCode", "OLD.ID = '04'");
    CodeTable t(Context(), kCodeBank, true, kBankCaption);
    t.Open();
    const int before = BankCount();
    t.SetSelection({0, 2});
    messages_.answers = {Answer::Yes, Answer::Yes};
    EXPECT_FALSE(t.Delete());
    EXPECT_EQ(BankCount(), before);
    EXPECT_EQ(messages_.boxes.back().kind, BoxKind::Error);
}

// Only closing the bank codes opened for changing makes the data module read its tables again;
// a dropped table shows whether it did.
TEST_F(CodeTableTest, ClosingChangeableBankCodesRereadsTheTables) {
    // With APTCONV dropped, MissingTables reports it only after the tables are read again. The
    // read-only bank table and the flag table leave it empty when closed; the changeable bank
    // table fills it.
    Exec("DROP TABLE APTCONV");
    for (auto [kind, fromEditMenu] : {std::pair{kCodeBank, false}, std::pair{kCodeFlag, true}}) {
        CodeTable t(Context(), kind, fromEditMenu, "caption");
        t.Open();
        t.Close();
        EXPECT_TRUE(dm_.MissingTables().isEmpty()) << kind;
    }
    CodeTable t(Context(), kCodeBank, true, kBankCaption);
    t.Open();
    t.Close();
    EXPECT_EQ(dm_.MissingTables(), QStringList{"APTCONV"});
}

}  // namespace
}  // namespace wardbank
