// EnvSetup through the staged libkeelbox.so: the user-settings window answered like a user,
// with the network window opened from it, the password prompt in front of it, and the same
// window reached from a transfer whose link was never configured. What it writes is then used
// by a real receive against the sandbox host.

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "keelbox/frame/password_key.h"
#include "keelbox/frame/settings.h"
#include "tests/keelbox/exports_e2e/exports_fixture.h"
#include "tests/keelbox/exports_e2e/user_driver.h"

namespace wbtest {
namespace {

using keelbox::kComm;
using keelbox::kUserInfo;

using EnvSetupE2E = ExportsE2E;

UserDriver::Match Named(const char* name) {
    // Matches a window by its Qt object name.
    return [name](QWidget* w) { return w->objectName() == QLatin1String(name); };
}

void Type(QWidget* window, const char* field, const QString& text) {
    // A missing field fails the test, but ASSERT only returns from Type; the caller's callback
    // goes on.
    auto* edit = window->findChild<QLineEdit*>(QLatin1String(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(text);
}

bool OnTop(QWidget* w) {
    return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

TEST_F(EnvSetupE2E, SettingsTypedByTheUserAreWrittenAndUsedByTheNextReceive) {
    // With PASSWORDCHECK on, the password prompt comes before the settings window. With
    // WNDTOPCHECK on, every window is expected to stay on top.
    SetInt(kUserInfo, "PASSWORDCHECK", 1);
    SetInt(kUserInfo, "WNDTOPCHECK", 1);
    // The address is cleared and the stored port is read first, so the user has to type both back
    // in the network window.
    SetText(kComm, "HOST-IP0", "");  // the user types the address again
    const std::string port = TextValue(kComm, "HOST-PORT0");
    bool promptOnTop = false, settingsOnTop = false, networkOnTop = false;
    UserDriver user;
    // The callbacks are expected in this order as the windows open, and each one clicks through to
    // the next window.
    user.Expect("password prompt", Named("PasswordDialog"),
                [&](QWidget* w) {
                    promptOnTop = OnTop(w);
                    Type(w, "password", QStringLiteral("secret1"));
                    ClickLater(w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
                })
        .Expect("user settings", Named("UserSettingsWindow"),
                [&](QWidget* w) {
                    settingsOnTop = OnTop(w);
                    Type(w, "loginId", QStringLiteral("APT0002"));
                    Type(w, "password", QStringLiteral("secret2"));
                    // The test expects COM-TYPE 0 once internet has been clicked and the settings
                    // are saved.
                    ClickLater(ButtonOf(w, QStringLiteral("internet")));
                    ClickLater(ButtonOf(w, QStringLiteral("linkSetup")));
                })
        .Expect("network settings", Named("NetworkSettingsWindow"),
                [&](QWidget* w) {
                    networkOnTop = OnTop(w);
                    Type(w, "address", QStringLiteral("127.0.0.1"));
                    Type(w, "port", QString::fromStdString(port));
                    ClickLater(ButtonOf(w, QStringLiteral("ok")));
                })
        .Expect(
            "user settings again", Named("UserSettingsWindow"),
            [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("ok"))); }, true);
    // EnvSetup returns 1 when the settings are confirmed with OK.
    EXPECT_EQ(kb().EnvSetup(Root()), 1);
    EXPECT_TRUE(user.Pending().empty());
    EXPECT_TRUE(user.UnexpectedBoxes().empty());
    EXPECT_TRUE(promptOnTop && settingsOnTop && networkOnTop);

    EXPECT_EQ(TextValue(kUserInfo, "LOGINID"), "APT0002");
    // The password is stored scrambled and must unscramble to the one typed in the settings
    // window, not the prompt's.
    EXPECT_EQ(keelbox::UnscramblePassword(TextValue(kUserInfo, "PASSWORD")), "secret2");
    EXPECT_EQ(TextValue(kComm, "HOST-IP0"), "127.0.0.1");
    EXPECT_EQ(IntValue(kComm, "COM-TYPE"), 0);
    EXPECT_EQ(IntValue(kUserInfo, "PASSWORDCHECK"), 1);

    // The next call asks for the new password and logs the new user in.
    UserDriver next;
    next.Expect("password prompt", Named("PasswordDialog"), [](QWidget* w) {
        Type(w, "password", QStringLiteral("secret2"));
        ClickLater(w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
    // Receive returns 0 because nothing waits for APT0002. The host log must still show the new
    // login ID.
    EXPECT_EQ(kb().Receive(Root()), 0);  // nothing waits for APT0002
    EXPECT_NE(HostLog().find("APT0002"), std::string::npos);
}

TEST_F(EnvSetupE2E, HeaderEntryMadeInTheEditorHeadsTheNextSend) {
    WriteFile(sendDir_ / "DATA1.TXT", "first document\r\n");
    UserDriver user;
    // Ticking headerCheck and pressing OK brings up a box asking for header information. Answering
    // Ok returns to the settings window, where headerSetup opens the editor.
    user.Expect("user settings", Named("UserSettingsWindow"),
                [](QWidget* w) {
                    ClickLater(ButtonOf(w, QStringLiteral("headerCheck")));
                    ClickLater(ButtonOf(w, QStringLiteral("ok")));
                })
        .AnswerBox(QStringLiteral("헤더생성정보를 설정 하십시요."), QMessageBox::Ok)
        .Expect(
            "header editor opened", Named("UserSettingsWindow"),
            [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("headerSetup"))); }, true)
        .Expect("header editor", Named("HeaderInfoWindow"),
                [](QWidget* w) {
                    Type(w, "fileName", QStringLiteral("data1.txt"));
                    Type(w, "docName", QStringLiteral("DOCA1"));
                    Type(w, "receivers", QStringLiteral("APT0002;"));
                    ClickLater(ButtonOf(w, QStringLiteral("add")));
                    ClickLater(ButtonOf(w, QStringLiteral("ok")));
                })
        .Expect(
            "user settings after the editor", Named("UserSettingsWindow"),
            [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("ok"))); }, true);
    EXPECT_EQ(kb().EnvSetup(Root()), 1);
    EXPECT_TRUE(user.Pending().empty()) << user.Pending().front();
    EXPECT_TRUE(user.UnexpectedBoxes().empty()) << user.UnexpectedBoxes().front();
    EXPECT_EQ(IntValue(keelbox::kHeaderInfo, "COUNT"), 1);
    // The typed file name is stored padded to 12 characters, with its case kept.
    EXPECT_EQ(TextValue(keelbox::kHeaderInfo, "FILENAME0"), "data1.txt   ");

    // The file's name matches the entry without regard to case; the host delivers it.
    EXPECT_EQ(kb().Send(Root()), 1);
    EXPECT_NE(HostLog().find("documents 1 delivered 1 refused 0"), std::string::npos) << HostLog();
    // The receiver's account; the window wrote the binary form too, which would win.
    UseAccount("APT0002", "secret2");
    {
        auto store = platform::registry::Store::OpenDefault();
        auto userInfo = store->OpenKey(keelbox::SectionPath(kRootUtf8, kUserInfo), false);
        ASSERT_TRUE(userInfo && userInfo->DeleteValue("PASSWORDBIN"));
    }
    EXPECT_EQ(kb().Receive(Root()), 1);
    // The received file is named after the entry's document name, and its content is the body
    // without the header.
    EXPECT_EQ(ReadFile(recvDir_ / "DOCA1"), "first document\r\n");
}

TEST_F(EnvSetupE2E, CancelGivesZeroAndWritesNothing) {
    UserDriver user;
    user.Expect("user settings", Named("UserSettingsWindow"), [](QWidget* w) {
        // Typing a new login ID and clicking modem before Cancel must change nothing in the stored
        // settings.
        Type(w, "loginId", QStringLiteral("OTHER"));
        ClickLater(ButtonOf(w, QStringLiteral("modem")));
        ClickLater(ButtonOf(w, QStringLiteral("cancel")));
    });
    EXPECT_EQ(kb().EnvSetup(Root()), 0);
    EXPECT_TRUE(user.Pending().empty());
    EXPECT_EQ(TextValue(kUserInfo, "LOGINID"), "APT0001");
    EXPECT_EQ(IntValue(kComm, "COM-TYPE"), 0);
}

TEST_F(EnvSetupE2E, UnconfiguredLinkOffersTheUserSettingsAndTransfersNothing) {
    // The value is set first so that it exists, which lets DeleteValue succeed and leave the link
    // unconfigured.
    SetInt(kComm, "COM-TYPE", 0);
    {
        auto store = platform::registry::Store::OpenDefault();
        auto comm = store->OpenKey(keelbox::SectionPath(kRootUtf8, kComm), false);
        ASSERT_TRUE(comm && comm->DeleteValue("COM-TYPE"));
    }
    UserDriver user;
    // Answering Yes to the not-configured box opens the settings window. Its OK then writes
    // COM-TYPE.
    user.AnswerBox(QStringLiteral("환경설정이 되어있지 않습니다."), QMessageBox::Yes)
        .Expect("user settings", Named("UserSettingsWindow"),
                [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("ok"))); });
    // The receive itself still returns -999 and opens no host session.
    EXPECT_EQ(kb().Receive(Root()), -999);
    EXPECT_TRUE(user.Pending().empty());
    EXPECT_EQ(IntValue(kComm, "COM-TYPE"), 0);  // written by the settings window's OK
    EXPECT_EQ(HostSessions(), 0);
}

}  // namespace
}  // namespace wbtest
