// CommSetup, Information and LogDisplay through the staged libkeelbox.so, their windows
// answered like a user: the modem settings refused and then written, Cancel writing nothing,
// the modem search on a port link, the notice shown, and the daily-log list that drops logs
// older than a year and shows one; and the dial-up windows reached from EnvSetup.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <thread>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/stored_password.h"
#include "platform/text/cp949.h"
#include "tests/keelbox/dialup/dialup_host_fixture.h"
#include "tests/keelbox/exports_e2e/exports_fixture.h"
#include "tests/keelbox/exports_e2e/user_driver.h"
#include "tests/platform/serial/pty_peer.h"

namespace wbtest {
namespace {

namespace fs = std::filesystem;
using keelbox::kComm;
using keelbox::kUserInfo;

using SettingsWindowsE2E = ExportsE2E;

UserDriver::Match Named(const char* name) {
    // The name is captured as a pointer, which is fine for the string literals every caller
    // passes.
    return [name](QWidget* w) { return w->objectName() == QLatin1String(name); };
}

QStringList LinesOf(QWidget* window, const char* list) {
    QStringList lines;
    // When the window has no list of that name, the loop runs zero times and an empty list comes
    // back.
    auto* widget = window->findChild<QListWidget*>(QLatin1String(list));
    for (int i = 0; widget != nullptr && i < widget->count(); ++i)
        lines << widget->item(i)->text();
    return lines;
}

TEST_F(SettingsWindowsE2E, CommSetupRefusesAMissingNumberThenWritesTheModemSettings) {
    // With WNDTOPCHECK at 1, the test expects the settings window to carry the stays-on-top flag.
    SetInt(kUserInfo, "WNDTOPCHECK", 1);
    bool onTop = false;
    UserDriver user;
    user.Expect("modem settings", Named("ModemSettingsWindow"),
                [&](QWidget* w) {
                    onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                    // Index 3 of the port list is stored as "COM4", as checked below.
                    w->findChild<QComboBox*>("port")->setCurrentIndex(3);
                    w->findChild<QComboBox*>("speed")->setCurrentText("38400");
                    // Choosing this network while phone2 is still empty makes the first OK produce
                    // the choose-a-number box, and the window stays open.
                    w->findChild<QComboBox*>("network2")->setCurrentIndex(3);
                    ClickLater(
                        w->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok));
                })
        .AnswerBox(QStringLiteral("접속할 전화번호를 선택하십시요!!"), QMessageBox::Ok)
        .Expect(
            "modem settings, number typed", Named("ModemSettingsWindow"),
            [](QWidget* w) {
                w->findChild<QComboBox*>("phone2")->setEditText("0212345678");
                ClickLater(
                    w->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok));
            },
            true);
    EXPECT_EQ(kb().CommSetup(Root()), 1);
    ExpectNoSurprises(user);
    EXPECT_TRUE(onTop);
    EXPECT_EQ(TextValue(kComm, "PORT"), "COM4");
    EXPECT_EQ(TextValue(kComm, "SPEED"), "38400");
    EXPECT_EQ(TextValue(kComm, "PROTOCOL"), "Zmodem");
    EXPECT_EQ(TextValue(kComm, "CONNECT1"), "<16009001>");
    EXPECT_EQ(TextValue(kComm, "PHONE1"), "9,16009001");
    EXPECT_EQ(TextValue(kComm, "CONNECT2"), "<전용선>");
    EXPECT_EQ(TextValue(kComm, "PHONE2"), "0212345678");

    UserDriver cancel;
    cancel.Expect("modem settings, cancelled", Named("ModemSettingsWindow"), [](QWidget* w) {
        w->findChild<QComboBox*>("port")->setCurrentIndex(0);
        ClickLater(w->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Cancel));
    });
    // Cancel returns 0 and writes nothing, so PORT keeps COM4 even though index 0 was chosen.
    EXPECT_EQ(kb().CommSetup(Root()), 0);
    ExpectNoSurprises(cancel);
    EXPECT_EQ(TextValue(kComm, "PORT"), "COM4");
}

// "모뎀찾기" in the window behind the export: ports 1 and 2 lead nowhere, port 3 is a
// pseudo-terminal whose other end answers "AT" with "OK" like a modem.
TEST_F(SettingsWindowsE2E, CommSetupFindsTheModemBehindAPortLink) {
    const fs::path links = dir_ / "ports";
    fs::create_directories(links);
    ::setenv("WARDBANK_PORTS", links.c_str(), 1);
    serial_test::PtyPair modem;
    ASSERT_GE(modem.master, 0);
    // COM3 resolves to the pty, while COM1 and COM2 point at a path that does not exist and cannot
    // be opened.
    fs::create_symlink(modem.name, links / "COM3");
    for (const char* dead : {"COM1", "COM2"})
        fs::create_symlink(links / "nothing", links / dead);
    std::atomic<bool> asked{false};
    // Plays the modem. It reads until "AT\r" arrives or 20 seconds pass, then answers "OK\r\n"
    // once.
    std::thread answer([&] {
        std::string heard;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (heard.find("AT\r") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::string got = modem.ReadSome(250);
            // Until the port opens its end, the terminal reports a hang-up at once.
            if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            heard += got;
        }
        // No AT within the deadline means no answer is sent. asked stays false, and the check
        // below fails.
        if (heard.find("AT\r") == std::string::npos) return;
        asked = true;
        (void)!::write(modem.master, "OK\r\n", 4);
    });

    QString shownPort;
    UserDriver user;
    user.Expect("modem settings", Named("ModemSettingsWindow"),
                [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("findModem"))); })
        .AnswerBox(QStringLiteral("COM3 에서 모뎀을 찾았습니다."), QMessageBox::Ok)
        .Expect(
            "modem settings after the search", Named("ModemSettingsWindow"),
            [&](QWidget* w) {
                shownPort = w->findChild<QComboBox*>("port")->currentText();
                ClickLater(
                    w->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok));
            },
            true);
    EXPECT_EQ(kb().CommSetup(Root()), 1);
    // Joined only after CommSetup returns, because the search runs inside the export while this
    // thread answers.
    answer.join();
    ::unsetenv("WARDBANK_PORTS");
    ExpectNoSurprises(user);
    EXPECT_TRUE(asked);
    EXPECT_EQ(shownPort, QStringLiteral("COM3"));
    EXPECT_EQ(TextValue(kComm, "PORT"), "COM3");
}

// The dial-up windows reached from the user settings (EnvSetup), over the sandbox dial-up
// service with two modems: the entry's number, and the device with its outside-line prefix.
TEST_F(SettingsWindowsE2E, DialupWindowsFromTheUserSettingsWriteTheEntryAndTheDevice) {
    DialupSandbox dialup;
    // Two devices, so the device list has a second entry to choose and the check can see both
    // names in order.
    ASSERT_TRUE(dialup.Start({"--device", "modem:Modem A", "--device", "modem:Modem B"}));
    SetInt(kComm, "COM-TYPE", 1);
    QStringList devices;
    bool okEnabled = false;
    UserDriver user;
    user.Expect("user settings", Named("UserSettingsWindow"),
                [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("linkSetup"))); })
        .Expect("dial-up settings", Named("DialupSettingsWindow"),
                [&](QWidget* w) {
                    // Read before anything is typed, to check that OK is already enabled when the
                    // window opens.
                    okEnabled = ButtonOf(w, QStringLiteral("ok"))->isEnabled();
                    w->findChild<QLineEdit*>("number")->setText("0701234");
                    ClickLater(ButtonOf(w, QStringLiteral("modemSetup")));
                })
        .Expect("dial-up device", Named("DialupDeviceWindow"),
                [&](QWidget* w) {
                    auto* list = w->findChild<QComboBox*>("device");
                    for (int i = 0; i < list->count(); ++i)
                        devices << list->itemText(i);
                    // Index 1 is "Modem B", the value expected in MODEM-DEVICE.
                    list->setCurrentIndex(1);
                    w->findChild<QLineEdit*>("extNumber")->setText("8");
                    w->findChild<QCheckBox*>("extUse")->setChecked(true);
                    ClickLater(ButtonOf(w, QStringLiteral("ok")));
                })
        .Expect(
            "dial-up settings again", Named("DialupSettingsWindow"),
            [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("ok"))); }, true)
        .Expect(
            "user settings again", Named("UserSettingsWindow"),
            [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("ok"))); }, true);
    EXPECT_EQ(kb().EnvSetup(Root()), 1);
    ExpectNoSurprises(user);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(devices, QStringList({QStringLiteral("Modem A"), QStringLiteral("Modem B")}));
    EXPECT_EQ(IntValue(kComm, "COM-TYPE"), 1);
    EXPECT_EQ(IntValue(kComm, "PPP-SCRIPT"), 0);
    EXPECT_EQ(TextValue(kComm, "PPP-NUM0"), "0701234");
    // The entry's default user went in scrambled, never as its plain text.
    EXPECT_EQ(keelbox::DecodePppText(TextValue(kComm, "PPP-ID0")), "pumo");
    EXPECT_EQ(TextValue(kComm, "MODEM-DEVICE"), "Modem B");
    EXPECT_EQ(TextValue(kComm, "MODEM-EXTNUM"), "8");
    EXPECT_EQ(IntValue(kComm, "MODEM-EXTUSE"), 1);
}

TEST_F(SettingsWindowsE2E, InformationShowsTheNoticeOfTheResultFolder) {
    // The notice file is CP949 text. The tab inside the first line is expected to show as a single
    // space.
    WriteFile(resultDir_ / "NOTICE.INF", platform::text::ToCp949("관리비 안내\t2일\r\n점검\r\n"));
    QStringList lines;
    QString caption;
    UserDriver user;
    user.Expect("notice", Named("NoticeWindow"), [&](QWidget* w) {
        lines = LinesOf(w, "lines");
        caption = w->windowTitle();
        ClickLater(ButtonOf(w, QStringLiteral("close")));
    });
    EXPECT_EQ(kb().Information(Root()), 1);
    ExpectNoSurprises(user);
    EXPECT_EQ(caption, QStringLiteral("공지사항"));
    EXPECT_EQ(lines, QStringList({QStringLiteral("관리비 안내 2일"), QStringLiteral("점검")}));
}

TEST_F(SettingsWindowsE2E, LogDisplayDropsOldLogsAndShowsTheChosenOne) {
    // Logs dated 2999 are never older than a year, and the one from 2000 always is, so the test
    // does not depend on today's date.
    WriteFile(resultDir_ / "20000101.log", "old\r\n");
    WriteFile(resultDir_ / "29991230.log", "[first]\r\n");
    WriteFile(resultDir_ / "29991231.log", platform::text::ToCp949("MSG: 수신 완료\r\n"));
    QStringList listed, shown;
    UserDriver user;
    user.Expect("log list", Named("DailyLogWindow"),
                [&](QWidget* w) {
                    listed = LinesOf(w, "logs");
                    ClickLater(ButtonOf(w, QStringLiteral("view")));
                })
        .Expect("log viewer", Named("LogViewer"),
                [&](QWidget* w) {
                    shown = LinesOf(w, "lines");
                    ClickLater(ButtonOf(w, QStringLiteral("close")));
                })
        .Expect(
            "log list again", Named("DailyLogWindow"),
            [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("close"))); }, true);
    EXPECT_EQ(kb().LogDisplay(Root()), 1);
    ExpectNoSurprises(user);
    // Only the two recent logs are listed, in name order, after the old one is deleted.
    EXPECT_EQ(listed,
              QStringList({QStringLiteral("29991230.log"), QStringLiteral("29991231.log")}));
    // The last log is the one chosen when the list opens.
    EXPECT_EQ(shown, QStringList({QStringLiteral("MSG: 수신 완료")}));
    EXPECT_FALSE(fs::exists(resultDir_ / "20000101.log"));
    EXPECT_TRUE(fs::exists(resultDir_ / "29991230.log"));
}

TEST_F(SettingsWindowsE2E, EmptyRootIsRefusedWithoutAWindow) {
    UserDriver user;
    // Each of the three calls shows one RegistryKey box, so three steps are queued in the order of
    // the calls.
    user.AnswerBox(QStringLiteral("RegistryKey 오류"), QMessageBox::Ok)
        .AnswerBox(QStringLiteral("RegistryKey 오류"), QMessageBox::Ok)
        .AnswerBox(QStringLiteral("RegistryKey 오류"), QMessageBox::Ok);
    // An empty root returns -777 from each of the three exports without opening their windows.
    EXPECT_EQ(kb().CommSetup(""), -777);
    EXPECT_EQ(kb().Information(""), -777);
    EXPECT_EQ(kb().LogDisplay(""), -777);
    ExpectNoSurprises(user);
}

}  // namespace
}  // namespace wbtest
