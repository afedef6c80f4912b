// The institution settings without a window: editor rules, the save checks in their order,
// the collection account's stored form, the in-use and duplicate questions, the log lines.

#include "client/codes/institutions.h"

#include <gtest/gtest.h>

#include "tests/client/codes/codes_fixture.h"

namespace wardbank {
namespace {

using F = TInstField;
// Caption given to every editable InstitutionSettings here; it opens each log line the tests
// expect, such as the 입력, 수정 and 삭제 lines.
const QString kCaption = QStringLiteral("이용자설정 (이용기관)");

// Built on CodesFixture, so each test starts from the staged database whose UserCode table holds
// the single APT0001 row, which is why the counts below start at 1.
class InstitutionsTest : public wbtest::CodesFixture {
protected:
    // A row that passes every save check and uses the code APT0002, unlike the staged APT0001, so
    // no duplicate question comes up; each test changes one field to get one refusal. The
    // collection account is typed without dashes and is stored as 123456-78-90123.
    static TInstitution Valid() {
        TInstitution row;
        row[F::Name] = QStringLiteral("새마을관리사무소");
        row[F::ApOut] = QStringLiteral("AP300");
        row[F::ApIn] = QStringLiteral("AP400");
        row[F::ApId] = QStringLiteral("APT0002");
        row[F::ApPass] = QStringLiteral("pw34");
        row[F::ApBCode] = QStringLiteral("NRB0001");
        row[F::BankNoApt] = QStringLiteral("1234567890123");
        return row;
    }
    // Writes every field, by index from 0 up to kInstFieldCount - 1, into the pending values, so
    // blank fields overwrite what the editors held too.
    static void Fill(InstitutionSettings& s, const TInstitution& row) {
        for (int f = 0; f < kInstFieldCount; ++f)
            s.SetPending(F(f), row.values[std::size_t(f)]);
    }
    // Number of rows in UserCode, read as one scalar.
    int Count() { return Scalar("SELECT Count(*) FROM UserCode").toInt(); }
};

// Lower-case text is made capitals in the file and bank fields and cut at the field's length:
// "nrb00012" has eight characters and keeps seven. The name's limit counts bytes, so it is cut at
// 20 two-byte characters.
TEST_F(InstitutionsTest, EditorsKeepCapitalsAndTheFieldLength) {
    const struct {
        F field;
        QString typed, kept;
    } cases[] = {
        {F::ApOut, "ap300x", "AP300"},
        {F::ApIn, "ap4", "AP4"},
        {F::ApBCode, "nrb00012", "NRB0001"},
        {F::ApId, "apt0002", "apt0002"},  // Latin input, but not capitals
        {F::ApPass, "abcdefghij", "abcdefgh"},
        {F::BankNoApt, "12345678901234567890", "1234567890123456"},
        // 25 Korean characters are 50 bytes; the name holds 40 of them.
        {F::Name, QString(25, QChar(0xAC00)), QString(20, QChar(0xAC00))},
    };
    // The typed text is streamed into the failure message so a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(ApplyInstEditorRule(c.field, c.typed), c.kept) << c.typed.toStdString();
}

// The digits are put back into a 6-2-rest pattern whatever dashes were typed: "1234-5678-90123"
// has 13 digits, which gives 123456-78-90123.
TEST_F(InstitutionsTest, CollectionAccountStoredInTheComponentsForm) {
    const struct {
        QString typed, stored;
    } cases[] = {
        {"1234567890123", "123456-78-90123"},
        {"123456-78-901234", "123456-78-901234"},
        {"1234-5678-90123", "123456-78-90123"},
        // A number the component has no form for is kept, not wiped.
        {"123-45-678901", "123-45-678901"},
        {"", ""},
    };
    // Each typed value is checked against its stored form on its own.
    for (const auto& c : cases)
        EXPECT_EQ(StoredCollectionAccount(c.typed), c.stored) << c.typed.toStdString();
}

// Each case breaks a valid row and expects exactly one box with its message, the focus on the
// refused field, and the edit still open. The order shows in the second case: two fields are
// broken, and only the file identifier's message appears.
TEST_F(InstitutionsTest, SaveChecksRunInOrderAndStoreNothing) {
    const struct {
        std::function<void(TInstitution&)> change;
        QString message;
        F focus;
    } cases[] = {
        {[](TInstitution& r) { r[F::Name] = "   "; }, "기관명칭 항목이 누락되었습니다.", F::Name},
        // The file identifier is checked before the missing institution code.
        {[](TInstitution& r) { r[F::ApOut] = "AP30", r[F::ApId] = ""; },
         "송신화일정보를 정확히 입력하세요.", F::ApOut},
        {[](TInstitution& r) { r[F::ApIn] = " AP4 "; }, "수신화일정보를 정확히 입력하세요.",
         F::ApIn},
        {[](TInstitution& r) { r[F::ApBCode] = "NRB000"; }, "거래은행 ID를 정확히 입력하세요.",
         F::ApBCode},
        {[](TInstitution& r) { r[F::ApId] = ""; }, "아파트뱅킹 기관코드 항목이 누락되었습니다.",
         F::ApId},
        {[](TInstitution& r) { r[F::ApPass] = ""; }, "아파트뱅킹 비밀번호 항목이 누락되었습니다.",
         F::ApPass},
    };
    // The true argument allows editing; the viewing form is tested further down.
    InstitutionSettings s(Context(), true, kCaption);
    s.Open();
    // Clearing the boxes keeps each case's list down to its own message.
    for (const auto& c : cases) {
        messages_.boxes.clear();
        // New is called for each case because Cancel at the end of the previous case closed the
        // edit.
        ASSERT_TRUE(s.New());
        TInstitution row = Valid();
        c.change(row);
        Fill(s, row);
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(BoxTexts(), QStringList{c.message});
        EXPECT_EQ(s.FocusField(), c.focus) << c.message.toStdString();
        EXPECT_TRUE(s.Editing());
        s.Cancel();
    }
    // After every refusal the staged row is still the only one and nothing was logged, so a
    // refused save writes nothing.
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(log_.isEmpty());
}

// A new row is stored with a capital ApOut and a dashed account, and an 입력 line lists all seven
// fields. Editing that row then changes it in place and logs a 수정 line.
TEST_F(InstitutionsTest, NewAndEditedRowsAreStoredAndLogged) {
    InstitutionSettings s(Context(), true, kCaption);
    s.Open();
    ASSERT_TRUE(s.New());
    // New puts the focus on the name first.
    EXPECT_EQ(s.FocusField(), F::Name);
    TInstitution row = Valid();
    row[F::ApOut] = "ap300";  // as typed; the editor keeps capitals
    Fill(s, row);
    ASSERT_TRUE(s.Save());
    EXPECT_FALSE(s.Editing());
    EXPECT_TRUE(messages_.boxes.empty());
    // Joining three columns checks the name, the capitalised file identifier and the dashed
    // account in one query.
    EXPECT_EQ(Scalar("SELECT Name || APOUT || BankNoApt FROM UserCode WHERE APID = 'APT0002'"),
              QStringLiteral("새마을관리사무소AP300123456-78-90123"));
    EXPECT_EQ(log_.back(),
              "이용자설정 (이용기관) 입력, Name 새마을관리사무소, ApOut AP300, ApIn AP400, "
              "ApID APT0002, ApPass pw34, ApBCode NRB0001, BankNoApt 123456-78-90123");
    // After the save the current row is the new one, not the staged one.
    ASSERT_TRUE(s.Current());
    EXPECT_EQ((*s.Current())[F::ApId], QStringLiteral("APT0002"));

    // Only the name is changed; the other pending values stay as saved.
    ASSERT_TRUE(s.Edit());
    s.SetPending(F::Name, QStringLiteral("새마을 관리사무소"));
    ASSERT_TRUE(s.Save());
    // Two rows, not three: the edit updated the row rather than inserting one.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Scalar("SELECT Name FROM UserCode WHERE APID = 'APT0002'"),
              QStringLiteral("새마을 관리사무소"));
    EXPECT_TRUE(log_.back().startsWith("이용자설정 (이용기관) 수정, Name 새마을 관리사무소,"));
}

// APT0001 already exists, so the save asks a question with No as its default button. No refuses
// and leaves the edit open, so the second pass reuses it without New. Yes stores a second APT0001
// row.
TEST_F(InstitutionsTest, DuplicateCodeIsStoredOnlyWhenTheUserGoesOn) {
    InstitutionSettings s(Context(), true, kCaption);
    s.Open();
    TInstitution row = Valid();
    row[F::ApId] = "APT0001";
    for (Answer answer : {Answer::No, Answer::Yes}) {
        messages_.answers = {answer};
        // New is needed only while no edit is open, which is the case on the first pass.
        if (!s.Editing()) {
            ASSERT_TRUE(s.New());
        }
        Fill(s, row);
        EXPECT_EQ(s.Save(), answer == Answer::Yes);
    }
    EXPECT_EQ(BoxTexts(),
              QStringList(2, "아파트뱅킹 기관코드가 중복됩니다.\r\r계속 진행하시겠습니까?"));
    EXPECT_EQ(messages_.boxes.front().buttons.defaultButton, Answer::No);
    // The staged row and the row saved after Yes.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM UserCode WHERE APID = 'APT0001'").toInt(), 2);
    // Saving the same row again compares it with the others only.
    messages_.boxes.clear();
    // The staged APT0001 row still clashes with the edited row, so one Yes is queued for the
    // question.
    ASSERT_TRUE(s.Edit());
    messages_.answers = {Answer::Yes};
    EXPECT_TRUE(s.Save());
}

// A batch makes the staged code in use, so Edit and Delete each ask first, and No stops both. With
// Yes, Delete asks the in-use question, then the count question, removes the row and logs all of
// its fields.
TEST_F(InstitutionsTest, CodeInUseAsksBeforeEditingOrDeleting) {
    AddBatch(1, "2026-12-13");
    const QString question =
        "아파트뱅킹 기관코드로 작성된 자료가 있습니다.\r이 설정을 변경시 해당자료가 정상적으로 "
        "처리되지 않습니다.\r\r계속 진행하시겠습니까 ?";
    InstitutionSettings s(Context(), true, kCaption);
    s.Open();
    // One No for Edit and one for Delete.
    messages_.answers = {Answer::No, Answer::No};
    EXPECT_FALSE(s.Edit());
    EXPECT_FALSE(s.Editing());
    EXPECT_FALSE(s.Delete());
    EXPECT_EQ(BoxTexts(), QStringList(2, question));
    EXPECT_EQ(Count(), 1);

    messages_.boxes.clear();
    // The first Yes answers the in-use question, the second confirms the deletion.
    messages_.answers = {Answer::Yes, Answer::Yes};
    EXPECT_TRUE(s.Delete());
    EXPECT_EQ(BoxTexts(), (QStringList{question, "선택된 1 개의 자료를 삭제하시겠습니까?"}));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(log_.back(),
              "이용자설정 (이용기관) 삭제, Name 푸른마을관리사무소, ApOut AP300, ApIn AP400, "
              "ApID APT0001, ApPass pw12, ApBCode NRB0000, BankNoApt 351-22-0012345");
    // With the table empty, only input stays enabled.
    const TRecordButtons b = s.Buttons();
    EXPECT_TRUE(b.input);
    EXPECT_FALSE(b.edit || b.del);
}

// The in-use lookup finds an Apt1 row whose GiganID holds a quote, so the code is matched as a
// value and the quote does not end the query text.
TEST_F(InstitutionsTest, CodeWithAQuoteIsLookedUpAsAValue) {
    // In SQL, 'A''B' is the three-character value A'B.
    Exec("UPDATE UserCode SET APID = 'A''B'");
    // An Apt1 row with the same code is what makes the code count as in use.
    Exec("INSERT INTO Apt1 (AptID, GiganID, State) VALUES (1, 'A''B', 1)");
    InstitutionSettings s(Context(), true, kCaption);
    s.Open();
    messages_.answers = {Answer::No};
    EXPECT_FALSE(s.Edit());
    ASSERT_EQ(messages_.boxes.size(), 1u);
    EXPECT_TRUE(messages_.boxes[0].text.startsWith("아파트뱅킹 기관코드로 작성된"));
}

// With false, every button that changes data is off while the grid stays on. New, Edit and Delete
// return false without any box, and the staged row stays current.
TEST_F(InstitutionsTest, ViewingChangesNothing) {
    InstitutionSettings s(Context(), false, kCaption + " 보기");
    s.Open();
    const TRecordButtons b = s.Buttons();
    EXPECT_FALSE(b.input || b.edit || b.del || b.save || b.editors);
    EXPECT_TRUE(b.grid);
    EXPECT_FALSE(s.New());
    EXPECT_FALSE(s.Edit());
    EXPECT_FALSE(s.Delete());
    EXPECT_TRUE(messages_.boxes.empty());
    EXPECT_EQ((*s.Current())[F::ApId], QStringLiteral("APT0001"));
}

// FailWhen makes the insert into UserCode fail. Save shows a general box, keeps the edit open,
// logs an [에러] line, and the count stays at 1.
TEST_F(InstitutionsTest, StoreFailureKeepsTheEditOpen) {
    FailWhen("INSERT", "UserCode", "TRUE");
    InstitutionSettings s(Context(), true, kCaption);
    s.Open();
    ASSERT_TRUE(s.New());
    Fill(s, Valid());
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(BoxTexts(), QStringList{"입력한 내용이 불충분합니다."});
    EXPECT_TRUE(s.Editing());
    EXPECT_TRUE(log_.back().startsWith("[에러] "));
    EXPECT_EQ(Count(), 1);
}

}  // namespace
}  // namespace wardbank
