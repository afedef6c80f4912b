// The user-settings window and the header-information editor offscreen: enable rules, the
// notes of two check boxes, the link's own window refreshing the summary, the folder picker,
// and OK writing only after its checks while Cancel writes nothing.

#include "keelbox/setup/user_settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QValidator>

#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/recording_view.h"
#include "keelbox/setup/header_info_window.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

// A local fixture that shares its name with the one in the shared fixture header; it derives from
// RegistryTest directly and has its own Child, which takes a pointer so that it also works on
// windows found through OnNextModal.
class SettingsWindowTest : public testing::RegistryTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGuiApplication());
        RegistryTest::SetUp();
        settings_.emplace(*store_, "R");
        dir_ = testing::ScratchFolder("user_settings_window");
    }
    // Runs act on the next modal window once it is open.
    static void OnNextModal(std::function<void(QWidget*)> act) {
        // The zero-delay timer fires once an event loop runs, which is the modal loop of the next
        // window to open; act receives that window, or null if no modal window is open.
        QTimer::singleShot(0, [act] { act(QApplication::activeModalWidget()); });
    }
    template <class T>
    static T* Child(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Optional because Settings is built in SetUp, after the store exists.
    std::optional<Settings> settings_;
    RecordingView view_;
    std::filesystem::path dir_;
};

TEST_F(SettingsWindowTest, EnableRulesFollowTheChoicesAndTwoBoxesExplainThemselves) {
    // WNDTOPCHECK and MOUSEFIXENABLE together make the mouse-fix box offered, and COM-TYPE 2 makes
    // the modem link the chosen one.
    SetInteger("R", kUserInfo, "WNDTOPCHECK", 1);
    SetInteger("R", kUserInfo, "MOUSEFIXENABLE", 1);
    SetInteger("R", kComm, "COM-TYPE", 2);
    UserSettingsWindow window(*settings_, view_);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("사용자 환경설정 V2.1.1.5 [2115]"));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.LinkChoice(LinkKind::Modem)->isChecked());
    // The modem summary needs PORT, which is not stored, so the line reports nothing configured.
    EXPECT_EQ(window.SummaryLine()->text(), QStringLiteral("설정된 정보가 없습니다."));
    EXPECT_EQ(Child<QLineEdit>(&window, "password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QLineEdit>(&window, "loginId")->maxLength(), 10);
    auto* password = Child<QLineEdit>(&window, "password");
    // Only what fits the stored form: Korean letters would take two bytes each.
    for (QString typed : {QStringLiteral("a1 !~"), QStringLiteral("a1한")}) {
        int at = 0;
        EXPECT_EQ(password->validator()->validate(typed, at) == QValidator::Acceptable,
                  typed.size() == 5);
    }

    // The header setup button follows headerCheck: disabled until the box is checked.
    EXPECT_FALSE(window.HeaderSetupButton()->isEnabled());
    Child<QCheckBox>(&window, "headerCheck")->click();
    EXPECT_TRUE(window.HeaderSetupButton()->isEnabled());

    EXPECT_TRUE(window.MouseFixBox()->isVisible());
    EXPECT_TRUE(window.MouseFixBox()->isEnabled());
    // Unchecking wndTopCheck disables the mouse-fix box; checking it again enables the box, and
    // clicking the box then gives its note.
    Child<QCheckBox>(&window, "wndTopCheck")->click();
    EXPECT_FALSE(window.MouseFixBox()->isEnabled());
    Child<QCheckBox>(&window, "wndTopCheck")->click();
    window.MouseFixBox()->click();

    // Try-modem is disabled while the modem link is chosen and enabled for dial-up; its note comes
    // after the mouse-fix note, which is the order of the clicks.
    EXPECT_FALSE(window.TryModemBox()->isEnabled());
    window.LinkChoice(LinkKind::Dialup)->click();
    EXPECT_TRUE(window.TryModemBox()->isEnabled());
    window.TryModemBox()->click();
    EXPECT_EQ(view_.AllTexts(),
              (std::vector<std::string>{std::string(kMouseFixNote), std::string(kTryModemNote)}));
}

TEST_F(SettingsWindowTest, MouseFixIsHiddenUnlessOfferedAtOpening) {
    SetInteger("R", kUserInfo, "WNDTOPCHECK", 1);
    UserSettingsWindow window(*settings_, view_);
    window.show();
    // MOUSEFIXENABLE is not stored, so the box is hidden and not merely disabled.
    EXPECT_FALSE(window.MouseFixBox()->isVisible());
    EXPECT_FALSE(window.TryModemBox()->isEnabled());  // internet is chosen when nothing is stored
}

TEST_F(SettingsWindowTest, LinkWindowRefreshesTheSummaryAndOkWritesOnlyExistingFolders) {
    std::vector<std::string> askedFrom;
    // The picker records the path it was opened on and always returns the same folder, so all
    // three folders end up as that one existing path.
    FolderPicker picker = [&](QWidget*, const std::string& current) -> std::optional<std::string> {
        askedFrom.push_back(current);
        return (dir_ / "송신").string();
    };
    std::filesystem::create_directories(dir_ / "송신");
    // The stored send folder does not exist, so OK is refused until the picker replaces it; the
    // first pick must start from it.
    SetText("R", kUserInfo, "SENDDIR", "/nowhere");
    UserSettingsWindow window(*settings_, view_, picker);
    Child<QLineEdit>(&window, "loginId")->setText(QStringLiteral("APT0001"));
    Child<QLineEdit>(&window, "password")->setText(QStringLiteral("pw"));

    // The network window opens on entry 0, since no HOST-NAME is stored; its OK stores that entry,
    // and the summary then names the entry.
    OnNextModal([](QWidget* network) {
        ASSERT_NE(network, nullptr);
        EXPECT_EQ(network->objectName(), QStringLiteral("NetworkSettingsWindow"));
        Child<QLineEdit>(network, "address")->setText(QStringLiteral("10.0.0.1"));
        Child<QLineEdit>(network, "port")->setText(QStringLiteral("7324"));
        Child<QPushButton>(network, "ok")->click();
    });
    window.LinkSetupButton()->click();
    EXPECT_EQ(window.SummaryLine()->text(), QStringLiteral("호스트:아던트EDI"));

    // The link window has written comm values, but the user window's OK is still refused for the
    // missing folders and leaves COM-TYPE unwritten.
    window.OkButton()->click();
    EXPECT_EQ(window.result(), QDialog::Rejected);  // folders missing: still open
    EXPECT_EQ(view_.AllTexts(), std::vector<std::string>{std::string(kMissingFolder)});
    EXPECT_FALSE(settings_->OptionalInteger(kComm, "COM-TYPE"));

    for (const char* name : {"sendDirBrowse", "recvDirBrowse", "resultDirBrowse"})
        Child<QPushButton>(&window, name)->click();
    EXPECT_EQ(askedFrom.front(), "/nowhere");
    window.OkButton()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    auto user = Section("R", kUserInfo);
    EXPECT_EQ(user.ReadText("LOGINID"), "APT0001");
    EXPECT_EQ(user.ReadText("RESULTDIR"), (dir_ / "송신").string());
    // Password() gives back what was typed, while the stored PASSWORD text differs from it.
    EXPECT_EQ(settings_->Password(), "pw");
    EXPECT_NE(user.ReadText("PASSWORD"), "pw");
    // The accepted OK writes COM-TYPE 0 for the internet link, the choice when nothing was stored.
    EXPECT_EQ(settings_->OptionalInteger(kComm, "COM-TYPE"), 0);
}

TEST_F(SettingsWindowTest, EachLinkOpensItsOwnWindow) {
    struct Case {
        LinkKind link;
        const char* window;
    };
    const Case cases[] = {
        {LinkKind::Internet, "NetworkSettingsWindow"},
        {LinkKind::Dialup, "DialupSettingsWindow"},
        {LinkKind::Modem, "ModemSettingsWindow"},
    };
    // One window serves all three cases; each case picks its link before pressing the setup
    // button.
    UserSettingsWindow window(*settings_, view_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        QString opened;
        OnNextModal([&](QWidget* linkWindow) {
            ASSERT_NE(linkWindow, nullptr);
            opened = linkWindow->objectName();
            // Rejecting ends the link window's modal loop, so the click returns; a rejected link
            // window changes no summary.
            static_cast<QDialog*>(linkWindow)->reject();
        });
        window.LinkChoice(c.link)->click();
        window.LinkSetupButton()->click();
        EXPECT_EQ(opened, QLatin1String(c.window));
        EXPECT_EQ(window.SummaryLine()->text(), QStringLiteral("설정된 정보가 없습니다."));
    }
}

TEST_F(SettingsWindowTest, StoredValuesLongerThanTypingAllowsSurviveOk) {
    // The ID check accepts 12 characters although typing stops at 10.
    SetText("R", kUserInfo, "LOGINID", "ABCDEFGHIJKL");
    for (const char* name : {"SENDDIR", "RECVDIR", "RESULTDIR"})
        SetText("R", kUserInfo, name, dir_.string());
    UserSettingsWindow window(*settings_, view_);
    EXPECT_EQ(Child<QLineEdit>(&window, "loginId")->text(), QStringLiteral("ABCDEFGHIJKL"));
    window.OkButton()->click();
    ASSERT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(Section("R", kUserInfo).ReadText("LOGINID"), "ABCDEFGHIJKL");

    auto key = Section("R", kHeaderInfo);
    // One header entry whose file name has 12 characters; the editor must show it whole.
    ASSERT_TRUE(key.WriteInteger("COUNT", 1));
    ASSERT_TRUE(key.WriteText("FILENAME0", "LONGNAME.TXT"));
    HeaderInfoWindow editor(*settings_, view_);
    EXPECT_EQ(editor.FileNameField()->text(), QStringLiteral("LONGNAME.TXT"));
}

TEST_F(SettingsWindowTest, CancelWritesNothing) {
    // The folders exist, so it is Cancel alone that keeps anything from being written.
    std::filesystem::create_directories(dir_ / "d");
    const std::string d = (dir_ / "d").string();
    for (const char* name : {"SENDDIR", "RECVDIR", "RESULTDIR"})
        SetText("R", kUserInfo, name, d);
    OnNextModal([](QWidget* window) {
        ASSERT_NE(window, nullptr);
        Child<QLineEdit>(window, "loginId")->setText(QStringLiteral("OTHER"));
        Child<QRadioButton>(window, "modem")->click();
        Child<QPushButton>(window, "cancel")->click();
    });
    // Cancel makes the run return false; neither the typed ID nor the modem choice reaches the
    // store.
    EXPECT_FALSE(RunUserSettingsWindow(*settings_, view_, nullptr));
    EXPECT_FALSE(Section("R", kUserInfo).HasValue("LOGINID"));
    EXPECT_FALSE(settings_->OptionalInteger(kComm, "COM-TYPE"));
}

TEST_F(SettingsWindowTest, HeaderEditorListsAddsDeletesAndWritesOnOk) {
    SetInteger("R", kHeaderInfo, "COUNT", 2);
    auto key = Section("R", kHeaderInfo);
    // File names are stored padded with spaces; the editor shows them without the padding.
    ASSERT_TRUE(key.WriteText("FILENAME0", "Ap3001      "));
    ASSERT_TRUE(key.WriteText("DOCNAME0", "AP300"));
    ASSERT_TRUE(key.WriteText("RECEIVER0", "BANK001;"));
    ASSERT_TRUE(key.WriteText("FILENAME1", "Ap3002      "));
    ASSERT_TRUE(key.WriteText("DOCNAME1", "AP200"));
    ASSERT_TRUE(key.WriteText("RECEIVER1", "BANK002;"));
    // TYPE1 1 shows row 1 as binary; TYPE0 is not stored and row 0 is not checked for it.
    ASSERT_TRUE(key.WriteInteger("TYPE1", 1));

    HeaderInfoWindow window(*settings_, view_);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("헤더생성정보 설정"));
    ASSERT_EQ(window.RowList()->count(), 2);
    EXPECT_EQ(window.RowList()->currentRow(), 0);
    EXPECT_EQ(window.FileNameField()->text(), QStringLiteral("Ap3001"));
    window.RowList()->setCurrentRow(1);
    EXPECT_TRUE(window.BinaryChoice()->isChecked());
    EXPECT_EQ(window.ReceiversField()->text(), QStringLiteral("BANK002;"));

    window.FileNameField()->setText(QStringLiteral("new"));
    window.ReceiversField()->setText(QStringLiteral("BANK1;"));
    // "BANK1;" is refused with kReceiverLength and no row is added; "BANK003;", the same length as
    // the stored receivers, is accepted next.
    window.AddButton()->click();
    EXPECT_EQ(window.RowList()->count(), 2);
    EXPECT_EQ(view_.AllTexts(), std::vector<std::string>{std::string(kReceiverLength)});
    window.ReceiversField()->setText(QStringLiteral("BANK003;"));
    window.TextChoice()->setChecked(true);
    window.AddButton()->click();
    ASSERT_EQ(window.RowList()->count(), 3);
    EXPECT_EQ(window.RowList()->currentRow(), 2);
    // The new row keeps the document name of the row that was selected, AP200, and its text pads
    // the file name and names the type as Text.
    EXPECT_EQ(window.RowList()->item(2)->text(),
              QStringLiteral("new          Text   AP200 BANK003;"));
    window.RowList()->setCurrentRow(0);
    // Deleting row 0 selects the row that moves up, but the store keeps its old rows until OK.
    window.DeleteButton()->click();
    EXPECT_EQ(window.RowList()->count(), 2);
    EXPECT_EQ(window.RowList()->currentRow(), 0);
    EXPECT_EQ(window.FileNameField()->text(), QStringLiteral("Ap3002"));
    EXPECT_EQ(Section("R", kHeaderInfo).ReadInteger("COUNT"), 2);
    EXPECT_EQ(Section("R", kHeaderInfo).ReadText("FILENAME0"), "Ap3001      ");

    window.OkButton()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // OK writes the rows again from number 0: the former row 1 becomes FILENAME0, the new row is
    // padded to 12 characters as FILENAME1, and TYPE1 becomes 0 for text.
    EXPECT_EQ(Section("R", kHeaderInfo).ReadText("FILENAME0"), "Ap3002      ");
    EXPECT_EQ(Section("R", kHeaderInfo).ReadText("FILENAME1"), "new         ");
    EXPECT_EQ(Section("R", kHeaderInfo).ReadInteger("TYPE1"), 0);
}

}  // namespace
}  // namespace keelbox
