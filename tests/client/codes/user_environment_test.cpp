// The user environment without a window: the password change and its refusals, the start-up
// prompt reading the new password, the screen page's picture list and colours, and a settings
// file that cannot be written.

#include "client/codes/user_environment.h"

#include <gtest/gtest.h>

#include <QDir>

#include "client/main/startup.h"
#include "tests/client/codes/codes_fixture.h"

namespace wardbank {
namespace {

// The page under test reads and writes the Firm.ini of the test's folder.
class UserEnvironmentTest : public wbtest::CodesFixture {
protected:
    // Picture folder Bmps/; the tests that need pictures create it themselves.
    QString Pictures() const { return folder_ + "Bmps/"; }
    // Builds a fresh page, with a FirmIni read anew from the file, for each call.
    UserEnvironment Page(TConfigPage page) {
        return UserEnvironment(messages_, Settings(), Pictures(), page);
    }
};

// A setting keeps red in the low byte and blue in the third: 0x00112233 gives red 0x33, green 0x22
// and blue 0x11, and 65535 gives yellow. Each case is converted both ways.
TEST_F(UserEnvironmentTest, ColoursAsTheSettingsFileKeepsThem) {
    const struct {
        std::int64_t setting;
        QColor colour;
    } cases[] = {
        {65535, QColor(255, 255, 0)}, {0, QColor(0, 0, 0)}, {0x00112233, QColor(0x33, 0x22, 0x11)}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColourFromSetting(c.setting), c.colour) << c.setting;
        EXPECT_EQ(SettingFromColour(c.colour), c.setting);
    }
}

// Each case stores a password, enters the old, new and confirming ones, and checks whether Confirm
// closes, which boxes appear and what is stored after. The old entry is compared with case, and an
// empty stored password still refuses a non-empty old entry. Empty new entries ask a question, and
// Yes clears the password.
TEST_F(UserEnvironmentTest, PasswordChangeFollowsItsChecks) {
    const QString wrongOld = "\"기존비밀번호\"가 틀리게 입력되었습니다.";
    const QString mismatch = "\"새 비밀번호\"와 \"확인 비밀번호\"가 틀리게 입력되었습니다.";
    const QString noPassword = "비밀번호를 등록하지 않으시겠습니까?";
    const struct {
        QString stored, oldEntry, newEntry, confirmation;
        std::deque<Answer> answers;
        QStringList boxes;
        bool closes;
        QString storedAfter;
    } cases[] = {
        {"abc", "abd", "x", "x", {}, {wrongOld}, false, "abc"},
        {"abc", "ABC", "x", "x", {}, {wrongOld}, false, "abc"},  // with case
        {"", "abc", "x", "x", {}, {wrongOld}, false, ""},
        {"abc", "abc", "x", "y", {}, {mismatch}, false, "abc"},
        {"abc", "abc", "", "", {Answer::No}, {noPassword}, false, "abc"},
        {"abc", "abc", "", "", {Answer::Yes}, {noPassword}, true, ""},
        {"", "", "", "", {}, {}, true, ""},
        {"", "", "비번1", "비번1", {}, {}, true, "비번1"},
        {"abc", "abc", "xyz", "xyz", {}, {}, true, "xyz"},
    };
    for (const auto& c : cases) {
        // The trace names the stored, old and new entries of a failing case.
        SCOPED_TRACE((c.stored + "/" + c.oldEntry + "/" + c.newEntry).toStdString());
        // Written before each case because an earlier case may have changed the stored password.
        ASSERT_TRUE(Settings().WriteSwPassword(c.stored));
        messages_.boxes.clear();
        // Answers for the no-password question; cases without it queue none.
        messages_.answers = c.answers;
        UserEnvironment env = Page(TConfigPage::Password);
        env.Open();
        env.SetPasswords(c.oldEntry, c.newEntry, c.confirmation);
        EXPECT_EQ(env.Confirm(), c.closes);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(Settings().ReadSwPassword(), c.storedAfter);
    }
}

// Sets s3cret through the page. The prompt refuses an empty entry with a box and then accepts the
// right one; when every queued entry is empty it returns false.
TEST_F(UserEnvironmentTest, StartupPromptAsksForTheNewPassword) {
    UserEnvironment env = Page(TConfigPage::Password);
    env.Open();
    env.SetPasswords("", "s3cret", "s3cret");
    ASSERT_TRUE(env.Confirm());

    messages_.entries = {QString(), QStringLiteral("s3cret")};
    EXPECT_TRUE(PromptSwPassword(messages_, Settings()));
    EXPECT_EQ(BoxTexts(), QStringList{"비밀번호가 다릅니다."});
    messages_.entries = {QString(), QString(), QString()};
    EXPECT_FALSE(PromptSwPassword(messages_, Settings()));
}

// The settings name main_night.bmp and hold the password abc. Of the files, only the two named
// Main_*.bmp in any case are listed, and the stored name matches MAIN_night.BMP when case is
// ignored, so index 0 is selected. Unset colours read as yellow text on black.
TEST_F(UserEnvironmentTest, ScreenPageStoresPictureAndColoursWithoutThePassword) {
    ASSERT_TRUE(Settings().WriteSwPassword("abc"));
    ASSERT_TRUE(Settings().SetMainPicture("main_night.bmp"));
    QDir().mkpath(Pictures());
    for (const char* name : {"Main_Space.bmp", "MAIN_night.BMP", "other.bmp", "Main.txt"}) {
        QFile picture(Pictures() + name);
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(Pictures() + "Main_folder.bmp");  // a folder is no picture

    UserEnvironment env = Page(TConfigPage::Screen);
    env.Open();
    EXPECT_EQ(env.Pictures(), (QStringList{"MAIN_night.BMP", "Main_Space.bmp"}));
    EXPECT_EQ(env.SelectedPicture(), 0);
    EXPECT_EQ(env.TextColour(), QColor(255, 255, 0));
    EXPECT_EQ(env.BackColour(), QColor(0, 0, 0));

    env.SelectPicture(1);
    env.SetTextColour(QColor(255, 0, 0));
    env.SetBackColour(QColor(0, 0, 255));
    EXPECT_TRUE(env.Confirm());
    EXPECT_TRUE(messages_.boxes.empty());
    EXPECT_EQ(Settings().MainPicture(), QStringLiteral("Main_Space.bmp"));
    // Red and blue are stored in the settings' byte order, so red becomes 0x0000FF and blue
    // 0xFF0000.
    EXPECT_EQ(Settings().NoticeTextColor(), 0x0000FF);
    EXPECT_EQ(Settings().NoticeBackColor(), 0xFF0000);
    // Confirming the screen page leaves the password as it was.
    EXPECT_EQ(Settings().ReadSwPassword(), QStringLiteral("abc"));
}

// With no Bmps folder the list is empty and nothing is selected. Confirm still succeeds, writes
// nothing about Bmps, and stores the default text colour as 65535.
TEST_F(UserEnvironmentTest, WithoutPicturesOnlyTheColoursAreStored) {
    UserEnvironment env = Page(TConfigPage::Screen);
    env.Open();
    EXPECT_TRUE(env.Pictures().isEmpty());
    EXPECT_EQ(env.SelectedPicture(), -1);
    EXPECT_TRUE(env.Confirm());
    EXPECT_FALSE(SettingsBytes().contains("Bmps"));
    EXPECT_TRUE(SettingsBytes().contains("NoticeTextColor=65535"));
}

// The settings file keeps the password with every byte complemented, one value per line. A
// password it would keep in another form is refused before anything is written, so the
// start-up still asks for the old one.
TEST_F(UserEnvironmentTest, PasswordTheFileCannotKeepIsRefused) {
    // The old entry is right, so any refusal is about the new password.
    ASSERT_TRUE(Settings().WriteSwPassword("abc"));
    const QString refused =
        "비밀번호에 사용할 수 없는 글자가 있습니다.\r\r다른 비밀번호를 입력하십시오.";
    const QString passwords[] = {
        "새",  // CP949 BB F5: the complement of F5 is a line feed
        QString::fromUtf8("pass\xF0\x9F\x98\x80"),  // a character CP949 lacks
    };
    // Each password is refused with the same box, and the focus goes to the new-password editor.
    for (const QString& password : passwords) {
        messages_.boxes.clear();
        UserEnvironment env = Page(TConfigPage::Password);
        env.Open();
        env.SetPasswords("abc", password, password);
        EXPECT_FALSE(env.Confirm());
        EXPECT_EQ(BoxTexts(), QStringList{refused});
        EXPECT_EQ(env.FocusEditor(), TPasswordEditor::New);
    }
    // A Korean password the check accepts, shown for contrast.
    EXPECT_TRUE(SwPasswordStorable("비번1"));
    // The stored password is still abc, and the prompt accepts it on the first entry.
    messages_.entries = {QStringLiteral("abc")};
    EXPECT_TRUE(PromptSwPassword(messages_, Settings()));
}

// A folder where the settings file belongs makes writing fail. On both pages Confirm returns false
// after one error box.
TEST_F(UserEnvironmentTest, SettingsThatCannotBeWrittenKeepTheWindowOpen) {
    QDir().mkpath(SettingsPath());  // a folder where the file should be
    for (TConfigPage page : {TConfigPage::Password, TConfigPage::Screen}) {
        messages_.boxes.clear();
        UserEnvironment env = Page(page);
        env.Open();
        env.SetPasswords("", "new", "new");
        EXPECT_FALSE(env.Confirm());
        ASSERT_EQ(messages_.boxes.size(), 1u);
        EXPECT_EQ(messages_.boxes[0].kind, BoxKind::Error);
        EXPECT_TRUE(messages_.boxes[0].text.startsWith("설정을 저장하지 못했습니다."));
    }
}

}  // namespace
}  // namespace wardbank
