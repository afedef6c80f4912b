// The modem window on the offscreen platform: it opens on the stored values, a network change
// offers that network's numbers, OK refuses an empty number and writes only when it closes,
// Cancel writes nothing, and "모뎀찾기" selects the port the detection found.

#include "keelbox/setup/modem_settings_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/recording_view.h"
#include "tests/keelbox/setup/setup_window_fixture.h"

namespace keelbox {
namespace {

using Kind = RecordingView::Kind;

// Adds a recording view to the shared window fixture, which already gives the store under root
// "R", the application object and lookup of children by name; the view collects each message box
// the window shows, so a test can compare their texts.
class ModemWindowTest : public testing::SettingsWindowTest {
protected:
    RecordingView view_;
};

TEST_F(ModemWindowTest, OpensOnStoredValuesAndWritesOnlyOnAcceptedOk) {
    // PORT, the second connection and WNDTOPCHECK are stored; SPEED, MODEMINIT and the first
    // connection are not, so those fields must show their defaults.
    SetText("R", kComm, "PORT", "COM2");
    SetText("R", kComm, "CONNECT2", "<16009008>");
    SetText("R", kComm, "PHONE2", "16009008");
    SetInteger("R", kUserInfo, "WNDTOPCHECK", 1);
    Settings settings(*store_, "R");
    ModemSettingsWindow window(settings, view_);
    EXPECT_EQ(window.windowTitle().toStdString(), "모뎀접속 환경설정");
    EXPECT_TRUE(window.isModal());
    // The stays-on-top flag comes from WNDTOPCHECK in the user section; CancelWritesNothing stores
    // no such value and sees no flag.
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Child<QComboBox>(window, "port")->currentText(), "COM2");
    EXPECT_EQ(Child<QComboBox>(window, "speed")->currentText(), "9600");
    EXPECT_EQ(Child<QLineEdit>(window, "modemInit")->text(), "at&c1x3m3l3");
    auto* network1 = Child<QComboBox>(window, "network1");
    auto* phone1 = Child<QComboBox>(window, "phone1");
    EXPECT_EQ(Child<QComboBox>(window, "network2")->currentText(), "<16009008>");
    EXPECT_EQ(Child<QComboBox>(window, "phone2")->currentText(), "16009008");
    EXPECT_EQ(phone1->currentText(), "9,16009001");

    // Index 2 is the third network; its two numbers fill the list, and the first of them becomes
    // the current text.
    network1->setCurrentIndex(2);
    ASSERT_EQ(phone1->count(), 2);
    EXPECT_EQ(phone1->itemText(1), "9,5550100");
    EXPECT_EQ(phone1->currentText(), "5550100");

    network1->setCurrentIndex(3);  // a leased line: nothing offered, nothing chosen
    EXPECT_EQ(phone1->count(), 0);
    EXPECT_EQ(phone1->currentText(), "");
    // With an empty number Confirm shows one message box and leaves the result Rejected, so the
    // window stays open and writes nothing.
    window.Confirm();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(view_.Texts(Kind::MessageBox),
              std::vector<std::string>{"접속할 전화번호를 선택하십시요!!"});
    EXPECT_FALSE(Stored("PHONE1").has_value());

    // The phone list is editable, so a typed number is accepted even though the leased line offers
    // no numbers.
    phone1->setEditText("0212345678");
    window.Confirm();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(Stored("CONNECT1"), "<전용선>");
    EXPECT_EQ(Stored("PHONE1"), "0212345678");
    // OK writes every value, not only the changed ones: the stored port goes back unchanged, and
    // the protocol, which was never stored, is written with its default.
    EXPECT_EQ(Stored("PORT"), "COM2");
    EXPECT_EQ(Stored("PROTOCOL"), "Zmodem");
}

TEST_F(ModemWindowTest, CancelWritesNothing) {
    Settings settings(*store_, "R");
    ModemSettingsWindow window(settings, view_);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // The port is changed, but Cancel must still leave the whole comm section absent, not just
    // unchanged.
    Child<QComboBox>(window, "port")->setCurrentIndex(5);
    Child<QDialogButtonBox>(window, "buttons")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm)));
}

// Port 6 answers; the others do not open. It notes whether the window took clicks while it
// was being asked.
class Port6Line : public ModemProbeLine {
public:
    // Holds a pointer to the window pointer, because the line has to be handed to the window's
    // constructor before the window's address exists; the test fills it in afterwards.
    explicit Port6Line(QWidget** window) : window_(window) {}
    // Records every port asked for, including ports that fail to open, so AnswersOk answers true
    // only while port 6 is the one open.
    bool Open(int number) override { return (open_ = number) == 6; }
    bool AnswersOk() override {
        // Notes whether the window was enabled at the moment the modem was asked; the test expects
        // it disabled for the whole search.
        if (*window_ != nullptr && (*window_)->isEnabled()) clickable = true;
        return open_ == 6;
    }
    void Close() override { open_ = 0; }
    void Pause(std::chrono::milliseconds) override {}
    bool clickable = false;

private:
    QWidget** window_;
    int open_ = 0;
};

TEST_F(ModemWindowTest, FindModemSelectsThePortFoundAndClearsTheStatus) {
    Settings settings(*store_, "R");
    QWidget* asked = nullptr;
    auto line = std::make_unique<Port6Line>(&asked);
    Port6Line* probe = line.get();
    // The window takes ownership of the line; probe stays usable only as long as the window lives,
    // which here is the rest of the test.
    ModemSettingsWindow window(settings, view_, nullptr, std::move(line));
    // Set after construction so that AnswersOk can check the window's enabled state during the
    // search.
    asked = &window;
    Child<QPushButton>(window, "findModem")->click();
    EXPECT_FALSE(probe->clickable) << "the window took clicks during the search";
    // Once the search ends the window must take clicks again.
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(Child<QComboBox>(window, "port")->currentText(), "COM6");
    EXPECT_EQ(Child<QLabel>(window, "status")->text(), "");
    EXPECT_EQ(view_.Texts(Kind::MessageBox),
              std::vector<std::string>{"COM6 에서 모뎀을 찾았습니다."});
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm))) << "detection alone writes nothing";
}

}  // namespace
}  // namespace keelbox
