// The dial-up settings and device windows on the offscreen platform: OK stays disabled without
// the service or a modem, an entry change reloads its values, OK writes and Cancel does not,
// the network window's choice is taken back, and the device window's rules.

#include "keelbox/setup/dialup_settings_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/recording_view.h"
#include "keelbox/frame/stored_password.h"
#include "tests/keelbox/setup/setup_window_fixture.h"

namespace keelbox {
namespace {

using Kind = RecordingView::Kind;
using testing::FixedDevices;

class DialupWindowTest : public testing::SettingsWindowTest {
protected:
    RecordingView view_;
};

TEST_F(DialupWindowTest, OkStaysDisabledWithoutTheServiceOrAModem) {
    Settings settings(*store_, "R");
    // With no service, and then with the service but no modem, the window shows exactly one
    // message while it is built and turns OK off.
    for (bool present : {false, true}) {
        FixedDevices devices(present, {});
        RecordingView view;
        DialupSettingsWindow window(settings, view, devices);
        EXPECT_FALSE(Child<QPushButton>(window, "ok")->isEnabled());
        EXPECT_EQ(view.Texts(Kind::MessageBox).size(), 1u);
        // Calling Confirm directly gets past the disabled button, and the window still rejects.
        window.Confirm();
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
    // Neither run creates the communication section.
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm)));
}

TEST_F(DialupWindowTest, EntryChangeReloadsAndOkWritesTheShownEntry) {
    SetText("R", kComm, "PPP-NUM1", "0701234");
    // WNDTOPCHECK is set to 1 in the user-info section, and the window is expected to carry the
    // stay-on-top hint.
    SetInteger("R", kUserInfo, "WNDTOPCHECK", 1);
    Settings settings(*store_, "R");
    FixedDevices devices(true, {"Modem A"});
    DialupSettingsWindow window(settings, view_, devices);
    EXPECT_EQ(window.windowTitle().toStdString(), "PPP접속 환경설정");
    EXPECT_TRUE(window.isModal());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // The service and a modem are both present, so building the window shows no message.
    EXPECT_TRUE(view_.events.empty());
    auto* script = Child<QComboBox>(window, "script");
    auto* number = Child<QLineEdit>(window, "number");
    // With nothing stored, entry 0 is shown with its default number "16009001".
    EXPECT_EQ(script->currentText(), "아던트EDI");
    EXPECT_EQ(number->text(), "16009001");
    EXPECT_EQ(DecodePppText(window.Form().id), "pumo");

    script->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, because Qt emits it only for a user's choice. The
    // test emits it so that the reload connected to it runs.
    emit script->activated(1);
    // The reload shows entry 1's stored number and its default password "zaru".
    EXPECT_EQ(number->text(), "0701234");
    EXPECT_EQ(DecodePppText(window.Form().password), "zaru");
    number->clear();
    number->insert("1234");
    // The field's validator rejects the letter, so the text stays "1234".
    number->insert("a");  // the field takes digits only
    EXPECT_EQ(number->text(), "1234");

    // OK writes entry 1, the shown one, and nothing for entry 0.
    window.Confirm();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(settings.Integer(kComm, "PPP-SCRIPT", -1), 1);
    EXPECT_EQ(Stored("PPP-NUM1"), "1234");
    EXPECT_EQ(settings.ReadPpp(1).id, "zaru");
    EXPECT_FALSE(Stored("PPP-NUM0"));
}

TEST_F(DialupWindowTest, CancelWritesNothingAndTheNetworkWindowsHostIsTakenBack) {
    Settings settings(*store_, "R");
    FixedDevices devices(true, {"Modem A"});
    DialupSettingsWindow window(settings, view_, devices);
    auto* host = Child<QComboBox>(window, "host");
    EXPECT_EQ(host->currentIndex(), 0);
    // The network window, answered as if its OK had chosen the second host.
    QTimer answer;
    // The host button opens a modal network window, and this timer fires inside its loop. The
    // timer stands in for that window's OK by writing host 1 and its id, then rejects the window.
    // The next check shows the settings window reads the host back from the store even though the
    // network window was rejected.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* network = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Ticks are ignored until a dialog other than the settings window is the active modal one.
        if (network == nullptr || network == &window) return;
        ASSERT_TRUE(settings.WriteInteger(kComm, "HOST-NAME", 1));
        ASSERT_TRUE(settings.WriteText(kComm, "PPP-HOSTID1", "HOSTB01"));
        network->reject();
    });
    answer.start(10);
    Child<QLineEdit>(window, "number")->setText("5550100");
    Child<QPushButton>(window, "hostSetup")->click();
    // Stopping the timer keeps it from acting on any later dialog.
    answer.stop();
    EXPECT_EQ(host->currentIndex(), 1);
    EXPECT_EQ(Child<QLineEdit>(window, "number")->text(), "5550100")
        << "the typed number is lost when the host is taken back";
    EXPECT_EQ(window.Form().hostId, "HOSTB01");

    // The button box is found by its empty object name.
    Child<QDialogButtonBox>(window, "")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(Stored("PPP-ID0"));
    EXPECT_FALSE(Stored("PPP-NUM0"));
}

TEST_F(DialupWindowTest, DeviceWindowWithoutDevicesOffersNothing) {
    Settings settings(*store_, "R");
    DialupDeviceWindow window(settings, view_, {});
    EXPECT_EQ(window.windowTitle().toStdString(), "사용자 통신환경설정");
    auto* device = Child<QComboBox>(window, "device");
    // An empty device list shows a placeholder row, and both the combo box and OK are turned off.
    EXPECT_EQ(device->currentText(), "설치된 장치가 없습니다.");
    EXPECT_FALSE(device->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "ok")->isEnabled());
}

TEST_F(DialupWindowTest, DeviceWindowWritesTheChosenDeviceAndClearsAnUnusedPrefix) {
    SetText("R", kComm, "MODEM-DEVICE", "Modem B");
    Settings settings(*store_, "R");
    DialupDeviceWindow window(settings, view_, {"Modem A", "Modem B"});
    auto* device = Child<QComboBox>(window, "device");
    // The stored device is chosen, the prefix shows its default "9", and prefix use is off.
    EXPECT_EQ(device->currentText(), "Modem B");
    EXPECT_EQ(Child<QLineEdit>(window, "extNumber")->text(), "9");
    EXPECT_FALSE(Child<QCheckBox>(window, "extUse")->isChecked());
    device->setCurrentIndex(0);
    window.Confirm();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(Stored("MODEM-DEVICE"), "Modem A");
    // Prefix use is off, so the saved prefix is cleared to an empty text.
    EXPECT_EQ(Stored("MODEM-EXTNUM"), "");
    EXPECT_EQ(settings.Integer(kComm, "MODEM-EXTUSE", -1), 0);
}

}  // namespace
}  // namespace keelbox
