// The network settings window offscreen: it opens on the stored entry, changing the entry and
// "기본값" reload the fields, OK writes only when its checks pass, Cancel writes nothing.

#include "keelbox/setup/network_settings_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/recording_view.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

// SetUp stores entry 1 as the chosen one, with an address and a port, and entry 0 with only an
// address; switching entries therefore changes which fields are empty.
class NetworkWindowTest : public testing::RegistryTest {
protected:
    void SetUp() override {
        // The window's widgets need the application object, and the test stops here if it cannot
        // be made.
        ASSERT_TRUE(EnsureGuiApplication());
        RegistryTest::SetUp();
        settings_.emplace(*store_, "R");
        SetInteger("R", kComm, "HOST-NAME", 1);
        SetText("R", kComm, "HOST-IP1", "10.0.0.1");
        SetText("R", kComm, "HOST-PORT1", "7000");
        SetText("R", kComm, "HOST-IP0", "10.0.0.0");
    }
    std::string Stored(std::string_view name) {
        return Section("R", kComm).ReadText(name).value_or("<none>");
    }
    // Optional because the Settings can only be built in SetUp, once the store exists.
    std::optional<Settings> settings_;
    RecordingView view_;
};

TEST_F(NetworkWindowTest, FieldsFollowTheEntryAndOkWritesOnlyAfterItsChecks) {
    NetworkSettingsWindow window(*settings_, view_);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("인터넷접속 환경설정"));
    EXPECT_TRUE(window.isModal());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.HostList()->currentText(), QStringLiteral("Rod-UZI"));
    EXPECT_EQ(window.AddressField()->text(), QStringLiteral("10.0.0.1"));
    // No timeout is stored for entry 1, so the field shows "120", the same default the form test
    // expects.
    EXPECT_EQ(window.TimeoutField()->text(), QStringLiteral("120"));
    EXPECT_EQ(window.PortField()->maxLength(), 5);

    // Choosing entry 0 reloads all fields from that entry; its port was never stored, so the field
    // is empty.
    window.HostList()->setCurrentIndex(0);
    EXPECT_EQ(window.AddressField()->text(), QStringLiteral("10.0.0.0"));
    EXPECT_TRUE(window.PortField()->text().isEmpty());
    // The empty port refuses OK: the window stays open, shows only kNoHostPort and changes
    // nothing.
    window.OkButton()->click();
    EXPECT_EQ(window.result(), QDialog::Rejected);  // still open
    EXPECT_EQ(view_.AllTexts(), std::vector<std::string>{std::string(kNoHostPort)});
    // HOST-NAME is stored as an integer, so reading it as text finds nothing, while reading it as
    // an integer still gives 1.
    EXPECT_EQ(Stored("HOST-NAME"), "<none>");  // an integer, never written as text
    EXPECT_EQ(settings_->Integer(kComm, "HOST-NAME", -1), 1);

    // "기본값" writes entry 0's factory values into the store and fills the port and timeout fields
    // with them.
    window.DefaultsButton()->click();
    EXPECT_EQ(window.PortField()->text(), QStringLiteral("7324"));
    EXPECT_EQ(window.TimeoutField()->text(), QStringLiteral("180"));
    EXPECT_EQ(Stored("HOST-PORTDEF0"), "7324");
    // The surrounding spaces are dropped by the time OK stores the address, as the next checks
    // show.
    window.AddressField()->setText(QStringLiteral("  edi.example "));
    window.OkButton()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // The accepted OK stores the entry that was chosen last as HOST-NAME.
    EXPECT_EQ(settings_->Integer(kComm, "HOST-NAME", -1), 0);
    EXPECT_EQ(Stored("HOST-IP0"), "edi.example");
    EXPECT_EQ(Stored("HOST-PORT0"), "7324");
    EXPECT_EQ(Stored("HOST-TIMEOUT0"), "180");
}

TEST_F(NetworkWindowTest, CancelWritesNothingAndTheWindowStaysOnTopWhenAsked) {
    SetInteger("R", kUserInfo, "WNDTOPCHECK", 1);
    bool closedWithOk = true;
    // A zero-delay timer fires only once the event loop runs, which here is inside the window's
    // modal loop started by RunNetworkSettingsWindow; the lambda therefore finds that window as
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->objectName(), QStringLiteral("NetworkSettingsWindow"));
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        window->findChild<QLineEdit*>(QStringLiteral("address"))
            ->setText(QStringLiteral("10.9.9.9"));
        window->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    // Cancel makes the run return false, and the address typed before it is not stored.
    closedWithOk = RunNetworkSettingsWindow(*settings_, view_, nullptr);
    EXPECT_FALSE(closedWithOk);
    EXPECT_EQ(Stored("HOST-IP1"), "10.0.0.1");
}

}  // namespace
}  // namespace keelbox
